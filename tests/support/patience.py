"""How long the real-terminal tests wait for what they expect before they give up.

Every wait polls for the expected state and returns as soon as it holds, so a
generous bound costs nothing when all is well; it only has to outlast a machine
loaded by the whole suite running in parallel on two cores. Runs under
valgrind, many times slower, wait a multiple of it.
"""

PATIENCE = 20.0
VALGRIND_PATIENCE = 6 * PATIENCE
