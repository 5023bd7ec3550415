-- shipped with the package
return 42
