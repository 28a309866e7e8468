goto, x
  # c

COMPUTE R 1 + -2 * A <>= @< "unclosed
