// Defines one global integer, set to zero, and nothing else.
int kalmora_pch_anchor = 0;
