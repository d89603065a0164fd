RNGkind("Wichmann-Hill"); set.seed(1)
s <- .Random.seed; s[2:4] <- c(12848L, 13079L, 22085L); .Random.seed <<- s
assign(".Random.seed", s, envir=.GlobalEnv)
print(sprintf("%.9f", runif(5)))
print(sprintf("%.9f", qnorm(c(0.025, 0.001, 0.3, 0.5, 0.75, 0.999, 1e-6))))
print(sprintf("%.9f", pnorm(c(-1.96, 0, 0.5, 1.28, 1.5, 3, 7.5, -8))))
print(sprintf("%.12e", pnorm(c(10, 20), lower.tail=FALSE)))
