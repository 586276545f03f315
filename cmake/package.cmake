# The Debian package (scripts/package runs cpack -G DEB on a release build):
# both programs and the demo folder as installed above, plus the launcher,
# the manual page, desktop entries with their icons, the screensaver hacks
# with their settings descriptions and entries, the reference that the manual
# page sends its reader to, the changelog and the copyright file. The version
# is the project's.

find_program(KELTO_CONVERT convert REQUIRED)
find_program(KELTO_GZIP gzip REQUIRED)
set(package_dir ${CMAKE_BINARY_DIR}/package)
# Where the package installs, which the screensaver entries name.
set(package_prefix /usr)
set(package_sources ${CMAKE_SOURCE_DIR}/packaging)

# A manual page and a changelog are installed gzipped at the highest level,
# without the name and time stamp, so the same sources make the same package.
function(kelto_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${KELTO_GZIP} -9 -n -c ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()

configure_file(${package_sources}/kelto.6.in ${package_dir}/kelto.6 @ONLY)
kelto_gzip(${package_dir}/kelto.6 ${package_dir}/kelto.6.gz)
kelto_gzip(${package_sources}/changelog ${package_dir}/changelog.gz)
kelto_gzip(${CMAKE_SOURCE_DIR}/docs/reference.md ${package_dir}/reference.md.gz)
set(package_files ${package_dir}/kelto.6.gz ${package_dir}/changelog.gz ${package_dir}/reference.md.gz)
# One page covers the three commands.
foreach(page kelto-swirl kelto-start)
    file(CREATE_LINK kelto.6.gz ${package_dir}/${page}.6.gz SYMBOLIC)
    install(FILES ${package_dir}/${page}.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()

# Each program's icon is its own picture in the README, cut to the disc it
# draws: made here rather than kept as a second copy, it follows the pictures
# that scripts/screenshots remakes.
set(kelto_picture kelto-late)
set(kelto_label Kelto)
set(kelto_comment "A picture bends into a disc that spins faster and fades to black")
set(kelto-swirl_picture kelto-swirl)
set(kelto-swirl_label "Kelto Swirl")
set(kelto-swirl_comment "A picture is wrapped into a disc again and again, in full colour")
# The hacks live where xscreensaver runs them from, and MATE's screensaver
# finds them through its own entries; both read the settings descriptions.
set(hack_dir ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
foreach(program kelto kelto-swirl)
    set(picture ${CMAKE_SOURCE_DIR}/docs/${${program}_picture}.png)
    set(icon ${package_dir}/${program}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${KELTO_CONVERT} ${picture} -fuzz 10% -trim +repage
                -resize 120x120 -background none -gravity center -extent 128x128
                -strip ${icon}
        DEPENDS ${picture} VERBATIM)
    list(APPEND package_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)

    set(comment ${${program}_comment})
    configure_file(${package_sources}/kelto.desktop.in ${package_dir}/${program}.desktop @ONLY)
    install(FILES ${package_dir}/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    set(label ${${program}_label})
    set(hack ${package_prefix}/${hack_dir}/${program})
    install(PROGRAMS ${package_sources}/kelto-hack DESTINATION ${hack_dir} RENAME ${program})
    configure_file(${package_sources}/screensaver.xml.in ${package_dir}/${program}.xml @ONLY)
    install(FILES ${package_dir}/${program}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
    configure_file(${package_sources}/screensaver.desktop.in
        ${package_dir}/screensavers/${program}.desktop @ONLY)
    install(FILES ${package_dir}/screensavers/${program}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
endforeach()
add_custom_target(package_files ALL DEPENDS ${package_files})

install(PROGRAMS ${package_sources}/kelto-start DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${package_dir}/kelto.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${package_dir}/changelog.gz ${package_dir}/reference.md.gz ${package_sources}/copyright
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME kelto)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time OpenGL demo: pictures warped into spinning discs")
set(CPACK_PACKAGE_DESCRIPTION "\
kelto takes one picture at a time from a folder, draws it as a textured
grid and, over a life of 300 frames, warps the grid into a disc that spins,
shrinks and fades, while a camera glides, rolls, circles or drifts around
it. kelto-swirl wraps the picture into a disc again and again, in full
colour. Both read a settings file with the window size, colours, camera,
frame rate, motion blur and a statistics overlay.
kelto-start runs either program in a folder of the user's own, copied from
the installed demo folder on the first run.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "Seed 8fb75c30 maintainers <maintainers@users.noreply.c-seed-8fb75c30.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries are read from the programs (and added after these); those
# loaded at run time are not: libjxl, any of its releases the picture library
# knows, and libheif's HEVC and AV1 decoders (libheif1 before 1.16 has them
# built in, later ones load them from plugin packages).
list(TRANSFORM KELTO_JXL_RELEASES PREPEND "libjxl" OUTPUT_VARIABLE jxl_packages)
list(JOIN jxl_packages " | " jxl_packages)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "${jxl_packages}, libheif-plugin-libde265 | libheif1 (<< 1.16), libheif-plugin-dav1d | libheif-plugin-aomdec | libheif1 (<< 1.16)")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${package_prefix})
# Directories as Debian has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
