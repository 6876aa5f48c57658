# Sourced by the tests that open the program's window. accept_terms stores "eula.accepted"
# = "1" in the settings of $HOME, as "Accetto" does, so that the terms of use asked at the
# first start do not hold the window.
accept_terms() {
    local folder="$HOME/.config/VelmoraQuillory"
    mkdir -p "$folder"
    cat > "$folder/VelmoraQuillory.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="eula.accepted" val="1"/>
</PROPERTIES>
XML
}
