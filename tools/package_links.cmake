# Run by CPack after the module directory is staged: links in /usr/bin to the sysop's tools, so a
# package puts them on the PATH while the module directory stays as `cmake --install` lays it out.
foreach(tool qarncode qarnpack qarncheck qarnair-node)
  set(staged_bin "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
  file(MAKE_DIRECTORY "${staged_bin}")
  file(CREATE_LINK "${CPACK_PACKAGING_INSTALL_PREFIX}/bin/${tool}" "${staged_bin}/${tool}" SYMBOLIC)
endforeach()
