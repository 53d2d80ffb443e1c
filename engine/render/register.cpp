/*
 * Tells the component registry which render types exist and binds a content key to each setting
 * that data may fill in. Plain settings go through member pointers, while enums and the colour
 * list use custom readers that parse the JSON themselves. The enum readers share one helper that
 * accepts a name or a number and reports the valid names on failure. Runtime state, such as live
 * particles and trail points, is not registered, so content cannot set it.
 */
#include "engine/render/register.h"

#include "engine/render/components.h"

namespace kv {
namespace {

// Reads an enum from JSON as either its integer value or one of the listed names. The table is the
// full set of accepted values: an enumerator left out of it is refused in both forms. On failure
// out keeps its previous value, so a component's default survives a bad entry.
template <class E>
bool readNamed(E& out, const Json& j, std::initializer_list<std::pair<const char*, E>> names, std::string& err) {
  // The number is compared with the table rather than cast directly, so 7 for a light type is an
  // error and not an enum value that no code handles.
  if (j.is_number_integer()) {
    int v = j.get<int>();
    for (auto& [n, e] : names)
      if (static_cast<int>(e) == v) {
        out = e;
        return true;
      }
  } else if (j.is_string()) {
    // Names must match exactly, including case.
    for (auto& [n, e] : names)
      if (j.get<std::string>() == n) {
        out = e;
        return true;
      }
  }
  // Reached by unknown numbers, unknown names and other kinds of JSON alike. For a light the text
  // reads: expected one of "directional" "point".
  err = "expected one of";
  for (auto& [n, e] : names) err += std::string(" \"") + n + "\"";
  return false;
}

}  // namespace

// The quoted keys are separate from the C++ members. Renaming a member needs a change to its
// pointer here, while changing a key alters what existing content has to say. A new setting stays
// out of reach of content until it gets a line here.
void registerRenderComponents(ComponentRegistry& r) {
  r.addStruct<Material>("Material")
      .field("name", &Material::name)
      .field("color", &Material::color)
      .field("emissive", &Material::emissive)
      .field("emissiveIntensity", &Material::emissiveIntensity)
      .field("metallic", &Material::metallic)
      .field("smoothness", &Material::smoothness)
      .field("texture", &Material::texture)
      .field("textureScale", &Material::textureScale)
      .field("transparent", &Material::transparent)
      .field("unlit", &Material::unlit)
      .field("edges", &Material::edges)
      .field("fog", &Material::fog);
  // These keys belong to the struct, so the Skybox registration below needs a single material
  // field to cover them.
  r.addStruct<SkyMaterial>("SkyMaterial")
      .field("name", &SkyMaterial::name)
      .field("zenith", &SkyMaterial::zenith)
      .field("horizon", &SkyMaterial::horizon)
      .field("nadir", &SkyMaterial::nadir)
      .field("nebulaA", &SkyMaterial::nebulaA)
      .field("nebulaB", &SkyMaterial::nebulaB)
      .field("nebulaStrength", &SkyMaterial::nebulaStrength)
      .field("nebulaScale", &SkyMaterial::nebulaScale)
      .field("starDensity", &SkyMaterial::starDensity)
      .field("starBrightness", &SkyMaterial::starBrightness)
      .field("seed", &SkyMaterial::seed)
      .field("ambientTop", &SkyMaterial::ambientTop)
      .field("ambientBottom", &SkyMaterial::ambientBottom)
      .field("fogColor", &SkyMaterial::fogColor)
      .field("fogDensity", &SkyMaterial::fogDensity);

  r.add<MeshRenderer>().field("material", &MeshRenderer::material).field("castShadows", &MeshRenderer::castShadows);

  // Camera settings are stored as given. Limits such as the smallest near plane are applied when
  // the projection is built, so an odd value still reads back unchanged from the member.
  r.add<Camera>()
      .field("orthographic", &Camera::orthographic)
      .field("fieldOfView", &Camera::fieldOfView)
      .field("orthographicSize", &Camera::orthographicSize)
      .field("nearClipPlane", &Camera::nearClipPlane)
      .field("farClipPlane", &Camera::farClipPlane)
      .custom("clearFlags",
              [](Camera& c, const Json& j, LoadContext&, std::string& e) {
                // The keys are content names, not the enumerators' spelling: "color" selects
                // SolidColor. "depth" and 2 give the same result.
                return readNamed(c.clearFlags, j,
                                 {{"sky", ClearFlags::Sky},
                                  {"color", ClearFlags::SolidColor},
                                  {"depth", ClearFlags::Depth},
                                  {"nothing", ClearFlags::Nothing}},
                                 e);
              })
      .field("backgroundColor", &Camera::backgroundColor)
      .field("depth", &Camera::depth)
      .field("rect", &Camera::rect);

  r.add<Light>()
      .custom("lightType",
              [](Light& l, const Json& j, LoadContext&, std::string& e) {
                // The content key is lightType although the member is called type.
                return readNamed(l.type, j, {{"directional", LightType::Directional}, {"point", LightType::Point}}, e);
              })
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("range", &Light::range)
      .field("pulseAmount", &Light::pulseAmount)
      .field("pulseSpeed", &Light::pulseSpeed)
      .field("halo", &Light::halo)
      .field("haloIntensity", &Light::haloIntensity);

  // These are the tuning values; the play state, cycle time, emission debt and generator state are
  // left for the system to manage.
  r.add<ParticleSystem>()
      .field("playOnAwake", &ParticleSystem::playOnAwake)
      .field("looping", &ParticleSystem::looping)
      .field("duration", &ParticleSystem::duration)
      .field("emissionRate", &ParticleSystem::emissionRate)
      .field("burst", &ParticleSystem::burst)
      .field("startLifetime", &ParticleSystem::startLifetime)
      .field("lifetimeVariation", &ParticleSystem::lifetimeVariation)
      .field("startSpeed", &ParticleSystem::startSpeed)
      .field("speedVariation", &ParticleSystem::speedVariation)
      .field("spread", &ParticleSystem::spread)
      .field("startSize", &ParticleSystem::startSize)
      .field("endSize", &ParticleSystem::endSize)
      .field("startColor", &ParticleSystem::startColor)
      .custom("colorOverLife",
              [](ParticleSystem& p, const Json& j, LoadContext& ctx, std::string& e) {
                // Reads the colours straight into keys, so content gives a plain list under
                // colorOverLife with no inner object. An empty list leaves startColor in force for
                // the whole life.
                return FieldCodec<std::vector<Color>>::read(p.colorOverLife.keys, j, ctx, e);
              })
      .field("gravity", &ParticleSystem::gravity)
      .field("drag", &ParticleSystem::drag)
      .field("worldSpace", &ParticleSystem::worldSpace)
      .field("additive", &ParticleSystem::additive)
      .field("maxParticles", &ParticleSystem::maxParticles)
      .field("randomSeed", &ParticleSystem::randomSeed);

  // time and maxPoints may be given as zero or less, because simulate applies its own minimums of
  // 0.001 seconds and 2 points.
  r.add<TrailRenderer>()
      .field("time", &TrailRenderer::time)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("startWidth", &TrailRenderer::startWidth)
      .field("endWidth", &TrailRenderer::endWidth)
      .field("startColor", &TrailRenderer::startColor)
      .field("endColor", &TrailRenderer::endColor)
      .field("emitting", &TrailRenderer::emitting)
      .field("additive", &TrailRenderer::additive)
      .field("maxPoints", &TrailRenderer::maxPoints);

  r.add<Skybox>().field("material", &Skybox::material);
}

}  // namespace kv
