# Puts the page together: page.html with its stylesheet and script inline,
# and the worker's script (the engine, then worker.js) in a script element
# that the page turns into a worker. Run as
#   cmake -DSOURCE_DIR=src/web -DENGINE=engine.js -DOUTPUT=enhsim.html -P inline_page.cmake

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

foreach(marker "<!-- style -->" "<!-- script -->" "<!-- worker -->")
  string(FIND "${page}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html lacks the marker ${marker}")
  endif()
endforeach()
string(REPLACE "<!-- style -->" "<style>\n${style}</style>" page "${page}")
string(REPLACE "<!-- worker -->"
  "<script type=\"text/plain\" id=\"worker-source\">\n${engine}\n${worker}</script>" page "${page}")
string(REPLACE "<!-- script -->" "<script>\n${script}</script>" page "${page}")
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
