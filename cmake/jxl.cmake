# libjxl gives each release a library name of its own (libjxl.so.0.7 in
# Debian 12, libjxl.so.0.11 in Debian 13), and the calls the picture library
# makes are the same in all of them. So it is not linked: the picture library
# loads the first of these names that is installed when it decodes its first
# JPEG XL picture, and one package runs on either release. The headers are
# those of the libjxl found here; its own release joins the list when it is
# not in it.
set(KELTO_JXL_RELEASES 0.11 0.7)
pkg_check_modules(JXL REQUIRED libjxl)
string(REGEX MATCH "^[0-9]+\\.[0-9]+" jxl_built_release "${JXL_VERSION}")
if(NOT jxl_built_release IN_LIST KELTO_JXL_RELEASES)
    list(PREPEND KELTO_JXL_RELEASES ${jxl_built_release})
endif()

# target: the picture library, built with libjxl's headers and the names to
# load it by, a colon between each two.
function(kelto_load_jxl_at_run_time target)
    list(TRANSFORM KELTO_JXL_RELEASES PREPEND "libjxl.so." OUTPUT_VARIABLE names)
    list(JOIN names ":" names)
    target_include_directories(${target} PRIVATE ${JXL_INCLUDE_DIRS})
    target_compile_definitions(${target} PRIVATE "KELTO_JXL_LIBRARIES=\"${names}\"")
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
