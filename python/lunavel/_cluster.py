"""The Dask client a corpus run or a corpus search works through."""


def connect(workers, scheduler):
    """A client of the cluster at SCHEDULER, or of a new local cluster of WORKERS processes (returned too, to be
    closed with the client; None for a cluster of someone else's)."""
    from distributed import Client, LocalCluster

    if scheduler:
        return Client(scheduler), None
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None)
    return Client(cluster), cluster
