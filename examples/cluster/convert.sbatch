#!/bin/bash
# Converts /shared/Photos into /shared/Out as eight shares of a Slurm job array:
#   sbatch convert.sbatch
# The array must run 1 to N: pixmill's shares count from 1, and SLURM_ARRAY_TASK_COUNT is N.
# To finish after failed tasks, submit the whole array again: --skip-existing leaves every
# output already written, so the shares that completed only look. (Submitting a part of the
# array, --array=3, would make SLURM_ARRAY_TASK_COUNT 1 and split the files differently.)
#SBATCH --job-name=pixmill
#SBATCH --array=1-8
#SBATCH --cpus-per-task=8
#SBATCH --output=pixmill-%A_%a.log

# pixmill starts one worker per processor it may run on: the task's CPUs.
exec pixmill /shared/Photos /shared/Out -jpeg --quality 85 --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --skip-existing
