# The browser page: the game linked for WebAssembly with WebGL2, its content and fonts
# packed into one data file, the data folder on IndexedDB. Included from the top-level
# CMakeLists.txt when KV_WEB is on (scripts/web sets it up).
set(KV_WEB_OUT "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Folder the page is written to")

# Exceptions carry parse failures (damaged files) as on the desktop.
foreach(t engine_core engine_content engine_physics engine_render engine_audio engine_input engine_ui
          engine_anim engine_services kelvora_game kelvora_app kelvora)
  target_compile_options(${t} PRIVATE -fexceptions -Wno-deprecated-experimental-coroutine)
endforeach()

set_target_properties(kelvora PROPERTIES OUTPUT_NAME index SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY "${KV_WEB_OUT}")
set(kv_web_dir "${CMAKE_SOURCE_DIR}/app/web")
set(kv_fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(kv_preload "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content")
foreach(f ${kv_fonts})
  list(APPEND kv_preload "SHELL:--preload-file ${f}@${f}")
endforeach()
target_link_options(kelvora PRIVATE
  -fexceptions
  -sUSE_SDL=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # The frame loops stay loops: each frame ends by waiting for the browser's frame
  # callback, the stack suspended meanwhile.
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
  -sEXIT_RUNTIME=1 -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  # SDL's audio resumes the browser's audio context at the first gesture (a file: CMake
  # cannot pass a '$' through Ninja's shell).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${kv_web_dir}/library_funcs.json
  -sMINIFY_HTML=0
  "SHELL:--shell-file ${kv_web_dir}/shell.html" "SHELL:--pre-js ${kv_web_dir}/pre.js"
  ${kv_preload})
set_property(TARGET kelvora APPEND PROPERTY LINK_DEPENDS ${kv_web_dir}/shell.html ${kv_web_dir}/pre.js)
