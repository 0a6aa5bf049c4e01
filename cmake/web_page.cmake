# The web page: the engine compiled to WebAssembly by emscripten, with the
# page's own HTML, CSS and script, into one self-contained HTML file.

# The run catches std::bad_alloc to report a lack of memory; WebAssembly's own
# exceptions keep the engine's loops as fast as without them. The path
# sampler's lanes need WebAssembly's vector instructions to be faster than
# one trial at a time (every browser since Chrome 91, Firefox 89 and Safari
# 16.4; the exceptions already need Chrome 95, Firefox 100 and Safari 15.2).
# The conversions that do not trap spare the one-at-a-time samplers a range
# test at each double to integer; with bulk memory and sign extension they
# are older still (Chrome 75, Firefox 79, Safari 15).
target_compile_options(enhsim_core PUBLIC -fwasm-exceptions -msimd128 -mnontrapping-fptoint
                                          -mbulk-memory -msign-ext)

add_executable(enhsim_engine src/web/web_entry.cpp src/web/web_exports.cpp)
target_link_libraries(enhsim_engine PRIVATE enhsim_core)
target_link_options(enhsim_engine PRIVATE
  -fwasm-exceptions
  # One script with the WebAssembly inside, for a worker; nothing to fetch.
  -sSINGLE_FILE=1
  -sENVIRONMENT=worker
  -sMODULARIZE=1
  -sEXPORT_NAME=createEnhsim
  -sFILESYSTEM=0
  # Room for kWebMaxTrials records of 16 bytes and the tables, grown on demand.
  -sALLOW_MEMORY_GROWTH=1
  -sMAXIMUM_MEMORY=2gb
  -sEXPORTED_FUNCTIONS=_enhsim_check,_enhsim_check_item,_enhsim_run,_enhsim_run_plan,_enhsim_result,_enhsim_event_labels,_enhsim_max_items,_enhsim_probe,_enhsim_chart
  -sEXPORTED_RUNTIME_METHODS=ccall)

set(page_sources
  ${PROJECT_SOURCE_DIR}/src/web/page.html
  ${PROJECT_SOURCE_DIR}/src/web/page.css
  ${PROJECT_SOURCE_DIR}/src/web/page.js
  ${PROJECT_SOURCE_DIR}/src/web/worker.js
  ${PROJECT_SOURCE_DIR}/src/web/site/sw.js
  ${PROJECT_SOURCE_DIR}/src/web/site/manifest.webmanifest
  ${PROJECT_SOURCE_DIR}/src/web/site/icon.svg)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/enhsim.html
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/src/web
          -DENGINE=$<TARGET_FILE:enhsim_engine> -DOUTPUT=${CMAKE_BINARY_DIR}/enhsim.html
          -DSITE=${CMAKE_BINARY_DIR}/site
          -P ${PROJECT_SOURCE_DIR}/cmake/inline_page.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/site/index.html
  DEPENDS enhsim_engine ${page_sources} ${PROJECT_SOURCE_DIR}/cmake/inline_page.cmake
  COMMENT "enhsim.html: the page with the engine inside")
add_custom_target(enhsim_page ALL DEPENDS ${CMAKE_BINARY_DIR}/enhsim.html)
