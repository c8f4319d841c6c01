# The browser build (preset `web`, emscripten): the libraries come from the prefix that
# scripts/setup-web builds from Debian's source packages, under the names the desktop build
# gets from pkg-config, so the engine's and game's targets read the same on both.
# The same place scripts/setup-web picks.
if(NOT "$ENV{DD_WEB_PREFIX}" STREQUAL "")
  set(dd_prefix "$ENV{DD_WEB_PREFIX}")
elseif(NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
  set(dd_prefix "$ENV{XDG_CACHE_HOME}/dashderby-web")
else()
  set(dd_prefix "$ENV{HOME}/.cache/dashderby-web")
endif()
set(DD_WEB_PREFIX "${dd_prefix}" CACHE PATH "Libraries built for WebAssembly by scripts/setup-web")
foreach(lib libSDL2.a libBulletDynamics.a libBulletCollision.a libLinearMath.a libsqlite3.a)
  if(NOT EXISTS "${DD_WEB_PREFIX}/lib/${lib}")
    message(FATAL_ERROR "${DD_WEB_PREFIX}/lib/${lib} is missing: run scripts/setup-web first")
  endif()
endforeach()

function(dd_web_library name)
  cmake_parse_arguments(ARG "" "" "INCLUDE;LIBS;COMPILE;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l ${ARG_LIBS})
    list(APPEND libs "${DD_WEB_PREFIX}/lib/${l}")
  endforeach()
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDE}"
    INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_COMPILE_OPTIONS "${ARG_COMPILE}"
    INTERFACE_LINK_OPTIONS "${ARG_LINK}")
endfunction()

# No threads in the page: everything runs on the browser's main thread.
dd_web_library(Threads::Threads)
dd_web_library(PkgConfig::SQLITE3 INCLUDE "${DD_WEB_PREFIX}/include" LIBS libsqlite3.a)
dd_web_library(PkgConfig::SDL2 INCLUDE "${DD_WEB_PREFIX}/include/SDL2" LIBS libSDL2.a)
# WebGL2 links directly (engine/platform/GL.h).
dd_web_library(PkgConfig::EPOXY)
dd_web_library(PkgConfig::BULLET INCLUDE "${DD_WEB_PREFIX}/include/bullet"
  LIBS libBulletDynamics.a libBulletCollision.a libLinearMath.a)
# The page's fetch stands in (engine/services/HttpBrowser.cpp).
dd_web_library(PkgConfig::HTTPLIB)
# Header-only, copied into the prefix so no host header folder joins the include path.
dd_web_library(nlohmann_json::nlohmann_json INCLUDE "${DD_WEB_PREFIX}/include")

# Exceptions (the JSON loaders throw and catch) and routines' symmetric transfer.
add_compile_options(-fexceptions -mtail-call)
add_link_options(-fexceptions -mtail-call)
# Tools built for the page's compiler run at build time in node.
set(CMAKE_CROSSCOMPILING_EMULATOR "node;--no-experimental-fetch")

set(DD_WEB_FONT_DIR "/usr/share/fonts/truetype/dejavu" CACHE PATH "Where the DejaVu fonts the page ships are")

# The page: dashderby.html/.js/.wasm/.data, with our shell, the assets and the fonts packed in,
# plus the icon and the web manifest beside it.
function(dd_web_app target icon)
  set(web "${CMAKE_CURRENT_SOURCE_DIR}/web")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/web-library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sFETCH=1
    -sMINIFY_HTML=0
    # SDL's audio starts the page's sound on the first gesture through these (a file, as a
    # build tool's quoting does not keep their dollar signs).
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/web-library-funcs.json"
    "-sEXPORTED_RUNTIME_METHODS=['ccall']"
    "SHELL:--shell-file ${web}/shell.html"
    "SHELL:--pre-js ${web}/storage.js"
    "SHELL:--preload-file ${CMAKE_CURRENT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${DD_WEB_FONT_DIR}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    "SHELL:--preload-file ${DD_WEB_FONT_DIR}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assets/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${web}/shell.html ${web}/storage.js ${assets})
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest ${CMAKE_CURRENT_BINARY_DIR}/icon.png
    COMMAND ${CMAKE_COMMAND} -E copy ${web}/manifest.webmanifest ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest
    COMMAND ${CMAKE_COMMAND} -E copy ${icon} ${CMAKE_CURRENT_BINARY_DIR}/icon.png
    DEPENDS ${web}/manifest.webmanifest ${icon} VERBATIM)
  add_custom_target(dd_web_files ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/manifest.webmanifest ${CMAKE_CURRENT_BINARY_DIR}/icon.png)
endfunction()
