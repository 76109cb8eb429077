"""The logic of the CI scripts in .ci/, each module callable on fixtures by its tests."""
