  #  include <kernel/geo/latlon.h>
