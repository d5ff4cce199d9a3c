// File layer: replaced by the platform implementation.
