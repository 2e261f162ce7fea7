# Warnings are errors in our own code; third-party headers come in as system includes.
function(match3_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    # GCC 12 at -O3 reports impossible overlaps inside std::string's own code (a known false
    # positive of that release's restrict analysis); later releases do not.
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()
