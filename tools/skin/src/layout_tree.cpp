namespace skin {}
