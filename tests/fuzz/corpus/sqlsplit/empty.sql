;;  ; -- semmi
/* csak megjegyzés */