# The web service's base address built into Corvex, for when "Corvex.ini"
# names none. A release names the maker's service with -DCORVEX_SERVICE_URL
# (scripts/install passes $CORVEX_SERVICE_URL). An address given without a
# scheme gets "https://": the answers' RSA block seals only a CRC-32 of the
# answer, so only TLS keeps a machine in the middle from forging answers.
# "http://" stays for a service on this computer; to another host it is
# warned about.
set(CORVEX_SERVICE_URL "http://127.0.0.1:8080"
    CACHE STRING "The web service's base address when the settings file names none")
if(NOT CORVEX_SERVICE_URL MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://")
  set_property(CACHE CORVEX_SERVICE_URL PROPERTY VALUE "https://${CORVEX_SERVICE_URL}")
elseif(CORVEX_SERVICE_URL MATCHES "^[Hh][Tt][Tt][Pp]://" AND
       NOT CORVEX_SERVICE_URL MATCHES "^[Hh][Tt][Tt][Pp]://(127\\.[0-9.]+|localhost|\\[::1\\])(:[0-9]+)?(/.*)?$")
  message(WARNING "CORVEX_SERVICE_URL ${CORVEX_SERVICE_URL} is plain HTTP to another host: "
                  "anyone on the way can read reports and forge answers; use https://")
endif()
