# Puts the page together: page.html with its stylesheet and script inline,
# and the worker's script (the engine, then worker.js) in a script element
# that the page turns into a worker. Run as
#   cmake -DSOURCE_DIR=src/web -DENGINE=engine.js -DOUTPUT=enhsim.html [-DSITE=dir] -P inline_page.cmake
# With SITE, the folder for a static host too: index.html, which names its
# manifest and registers the service worker that keeps it for offline use,
# and the files they need.

function(read_checked file variable)
  file(READ "${file}" text)
  string(TOLOWER "${text}" lower)
  # Inline, these would end the element they are in.
  foreach(closing "</script" "</style")
    string(FIND "${lower}" "${closing}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} contains ${closing} and cannot be put inline")
    endif()
  endforeach()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

read_checked("${SOURCE_DIR}/page.html" page)
read_checked("${SOURCE_DIR}/page.css" style)
read_checked("${SOURCE_DIR}/page.js" script)
read_checked("${ENGINE}" engine)
read_checked("${SOURCE_DIR}/worker.js" worker)

foreach(marker "<!-- site -->" "<!-- style -->" "<!-- script -->" "<!-- worker -->")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html lacks the marker ${marker}")
  endif()
endforeach()
string(REPLACE "<!-- style -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- worker -->"
  "<script type=\"text/plain\" id=\"worker-source\">\n${engine}\n${worker}</script>" page "${page}")
string(REPLACE "<!-- script -->" "<script>\n${script}</script>" page "${page}")
string(REPLACE "<!-- site -->" "" single "${page}")
file(WRITE "${OUTPUT}.part" "${single}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")

if(SITE)
  # The policy widened only for the page's own service worker, manifest and icons.
  set(policy_from "worker-src blob:;")
  string(FIND "${page}" "${policy_from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html's policy lacks '${policy_from}'")
  endif()
  string(REPLACE "${policy_from}" "worker-src blob: 'self'; manifest-src 'self';" site "${page}")
  # The manifest's icons load as the page's images.
  string(REPLACE "img-src data:;" "img-src data: 'self';" site "${site}")
  string(REPLACE "<!-- site -->"
    "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n<link rel=\"icon\" href=\"icon.svg\">\n<script>\nif ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');\n</script>"
    site "${site}")
  file(MAKE_DIRECTORY "${SITE}")
  file(WRITE "${SITE}/index.html" "${site}")
  # The worker's cache is named after the page, so that a new page replaces it.
  string(MD5 version "${site}")
  file(READ "${SOURCE_DIR}/site/sw.js" worker_script)
  string(REPLACE "@VERSION@" "${version}" worker_script "${worker_script}")
  file(WRITE "${SITE}/sw.js" "${worker_script}")
  foreach(name manifest.webmanifest icon.svg icon-192.png icon-512.png)
    file(COPY "${SOURCE_DIR}/site/${name}" DESTINATION "${SITE}")
  endforeach()
endif()
