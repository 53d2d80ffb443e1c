# Where `cmake --install` puts the game and the service, and how CPack makes Debian
# packages of them: `kelvora` (component game) and `kelvora-service` (component service).
# scripts/package configures a build with the prefix /usr and runs CPack.
include(GNUInstallDirs)

set(KV_GAME_BINDIR "games" CACHE STRING "Folder of the game's executable under the prefix (games or bin)")
set(KV_CONTENT_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/kelvora/content")
set(KV_APP_ID "org.kelvora.Kelvora")
set(KV_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")

# The game finds its content from its own location, so the path is relative and the
# installed tree can move as a whole (a staging folder, another prefix).
file(RELATIVE_PATH kv_content_from_bin "/prefix/${KV_GAME_BINDIR}" "/prefix/${KV_CONTENT_INSTALL_DIR}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/engine/core/paths.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS KV_CONTENT_FROM_BIN="${kv_content_from_bin}")

# ---- the game
install(TARGETS kelvora RUNTIME DESTINATION ${KV_GAME_BINDIR} COMPONENT game)
install(DIRECTORY content/ DESTINATION ${KV_CONTENT_INSTALL_DIR} COMPONENT game)
install(FILES ${KV_PACKAGING_DIR}/${KV_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
install(FILES ${KV_PACKAGING_DIR}/${KV_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
foreach(size 48 128 256 512)
  install(FILES ${KV_PACKAGING_DIR}/icons/${KV_APP_ID}-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${KV_APP_ID}.png COMPONENT game)
endforeach()
install(FILES ${KV_PACKAGING_DIR}/icons/${KV_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT game)

# ---- man pages, changelog and licence: compressed the way Debian ships them
find_program(KV_GZIP gzip)
set(kv_gz_dir ${CMAKE_BINARY_DIR}/packaging)
set(kv_gz_files)
foreach(item man/kelvora.6 man/kelvora-service.1 changelog)
  get_filename_component(name ${item} NAME)
  add_custom_command(OUTPUT ${kv_gz_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${kv_gz_dir}
    COMMAND ${KV_GZIP} -9nc ${KV_PACKAGING_DIR}/${item} > ${kv_gz_dir}/${name}.gz
    DEPENDS ${KV_PACKAGING_DIR}/${item} VERBATIM)
  list(APPEND kv_gz_files ${kv_gz_dir}/${name}.gz)
endforeach()
add_custom_target(kv_packaging_files ALL DEPENDS ${kv_gz_files})

install(FILES ${kv_gz_dir}/kelvora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES ${kv_gz_dir}/kelvora-service.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT service)
foreach(pkg_comp kelvora:game kelvora-service:service)
  string(REPLACE ":" ";" pc ${pkg_comp})
  list(GET pc 0 pkg)
  list(GET pc 1 comp)
  install(FILES ${KV_PACKAGING_DIR}/copyright ${kv_gz_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg} COMPONENT ${comp})
endforeach()

# ---- the service: its systemd unit and its configuration file. The unit's state
# directory (/var/lib/kelvora-service) is made by systemd, so the package ships no data.
# Installed as the system's (prefix /usr) they go where Debian keeps them; under any other
# prefix they stay inside it, so a user's own install needs no root.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(kv_unit_dir "/lib/systemd/system")
  set(KV_SERVICE_CONF_DIR "/etc/kelvora-service")
else()
  set(kv_unit_dir "${CMAKE_INSTALL_LIBDIR}/systemd/system")
  set(KV_SERVICE_CONF_DIR "${CMAKE_INSTALL_SYSCONFDIR}/kelvora-service")
endif()
# -DKV_SYSTEMD_UNIT_DIR=... overrides.
if(NOT KV_SYSTEMD_UNIT_DIR)
  set(KV_SYSTEMD_UNIT_DIR "${kv_unit_dir}")
endif()
install(TARGETS kelvora-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/kelvora-service.service)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/kelvora-service.service DESTINATION ${KV_SYSTEMD_UNIT_DIR} COMPONENT service)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/kelvora-service.conf)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/kelvora-service.conf DESTINATION ${KV_SERVICE_CONF_DIR} COMPONENT service)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/docs/service-api.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvora-service
  COMPONENT service)

# ---- Debian packages
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kelvora developers <dev@kelvora.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kelvora.org/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME kelvora)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# Read at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# CPack indents the lines after the first itself; an empty line separates paragraphs.
set(CPACK_DEBIAN_GAME_DESCRIPTION "3D ball-rolling game on courses floating in space
Roll a ball across a course of modular pieces floating in space and collect
the gems before the clock runs out. Every course is grown anew from the
player's level; a saved profile keeps lives, levels, coins, boosters, skins,
weekly challenges and rewards.

Plays with the keyboard, the mouse, a gamepad or a touch screen, in Spanish,
English and Lithuanian.")

set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME kelvora-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
# Leaderboard scores are checked by replaying them with the game's content.
set(CPACK_DEBIAN_SERVICE_PACKAGE_RECOMMENDS "kelvora")
set(CPACK_DEBIAN_SERVICE_DESCRIPTION "online game service for Kelvora
Keeps accounts, saved games, achievements and leaderboards of Kelvora players
on several machines, over HTTP or HTTPS, in SQLite or PostgreSQL. Comes with
a systemd unit and a configuration file in /etc/kelvora-service.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA
  ${KV_PACKAGING_DIR}/debian/kelvora-service/postinst
  ${KV_PACKAGING_DIR}/debian/kelvora-service/prerm
  ${KV_PACKAGING_DIR}/debian/kelvora-service/postrm)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/kelvora-service.conf)
  list(APPEND CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA ${KV_PACKAGING_DIR}/debian/kelvora-service/conffiles)
endif()
include(CPack)
