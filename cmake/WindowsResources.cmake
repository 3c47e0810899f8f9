# The resources every Tarvex program carries on Windows: the program icon,
# drawn from the window's SVG at build time, and the version information
# Explorer shows.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

# tarvex_windows_resources(TARGET DESCRIPTION): icon and version resource for
# TARGET, an executable made in the calling folder. The icon's path is left
# in TARGET's TARVEX_ICON property.
function(tarvex_windows_resources target description)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  set(icon ${dir}/tarvex.ico)
  set(svg ${PROJECT_SOURCE_DIR}/ui/icons/tarvex.svg)
  set(pngs)
  set(renders)
  foreach(size 16 24 32 48 64 256)
    set(png ${dir}/icon-${size}.png)
    # The largest stays PNG inside the icon, as Windows allows, to keep it small.
    if(size EQUAL 256)
      list(APPEND pngs --raw=${png})
    else()
      list(APPEND pngs ${png})
    endif()
    list(APPEND renders COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  endforeach()
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${renders}
    COMMAND ${ICOTOOL} -c -o ${icon} ${pngs}
    DEPENDS ${svg}
    COMMENT "Drawing the icon of ${target}.exe" VERBATIM)
  set(rc_program ${target})
  set(rc_description ${description})
  set(rc_icon ${icon})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc ${icon})
  set_source_files_properties(${dir}/${target}.rc PROPERTIES OBJECT_DEPENDS ${icon})
  # The installer shows the same icon.
  set_target_properties(${target} PROPERTIES TARVEX_ICON ${icon})
endfunction()
