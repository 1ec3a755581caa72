# The font configuration is compiled in, so that the program sets text with it
# wherever it runs; the file itself is what the layout corpus recorder hands the
# browser. Writes OUTPUT, a source defining vexa::text::detail::kFontsConf.
function(vexa_embed_fonts_conf CONF OUTPUT)
  file(READ ${CONF} VEXA_FONTS_CONF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CONF})
  file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT
    "// Generated from src/render/text/fonts.conf by the build.\nnamespace vexa::text::detail {\nextern const char kFontsConf[] = R\"vexa_fonts_conf(@VEXA_FONTS_CONF@)vexa_fonts_conf\";\n}\n")
endfunction()
