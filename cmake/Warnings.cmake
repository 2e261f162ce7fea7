# Warnings are errors in our own code when we build it ourselves (the project at the top
# level, every preset); a project that builds ours inside its own gets the warnings only.
# Third-party headers come in as system includes. Set per target, never for consumers.
option(MATCH3_WARNINGS_AS_ERRORS "Treat warnings in the game's own code as errors" ${PROJECT_IS_TOP_LEVEL})
function(match3_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${MATCH3_WARNINGS_AS_ERRORS}>:-Werror>
    # GCC 12 at -O3 reports impossible overlaps inside std::string's own code (a known false
    # positive of that release's restrict analysis); later releases do not.
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
