# Main window sources, the vorel executable and its install rules.
