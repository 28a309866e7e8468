# ZanthScript demo
VARSET Greeting 'Hello from ZanthScript'
VARSET Count 3
VARPUSH Count
VARSET Count 0
VARPOP
:Done
