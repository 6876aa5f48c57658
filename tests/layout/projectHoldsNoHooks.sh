#!/usr/bin/env bash
# Fails when the project, its editing context or one of its parts (the classes of
# model/Project*.h) holds a std::function member: what the model needs from a layer above
# is an interface handed in at construction, never a callback that layer fills in. Members
# of nested value records (a load's result carrying its completion) are not hooks.
# That nothing outside model/ writes the project's state is kept by the compiler: the
# fields are private and the finders hand out const pointers. Argument: the root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

[ -f model/Project.h ] || { echo "model/Project.h is missing"; exit 1; }

ls model/Project*.h | perl -e '
    use strict; use warnings;
    my $failures = 0;
    while (my $file = <STDIN>) {
        chomp $file;
        open my $in, "<", $file or die "$file: $!";
        my ($class, $depth, $pending) = (undef, 0, "");
        while (my $line = <$in>) {
            if (! defined $class) {
                $class = $1 if $line =~ /^class\s+(Project\w*)\b[^;]*$/;
                $depth = 0;
                next;
            }
            my $opens = () = $line =~ /\{/g;
            my $closes = () = $line =~ /\}/g;
            my $level = $depth;
            $depth += $opens - $closes;
            if ($level >= 1 && $depth == 0) { undef $class; next; }   # the end of the body
            next unless $level == 1;
            next if $line =~ m{^\s*(//|/\*|\*)};
            if ($line =~ /^\s*$/ || $line =~ /[{}]\s*$/ || $line =~ /^\s*\w+\s*:\s*$/) { $pending = ""; next; }
            my $text = $pending . $line;
            if ($text !~ /;\s*$/) {
                # A declaration over several lines: judged whole at its semicolon.
                $pending = $text;
                next;
            }
            $pending = "";
            next unless $text =~ /^\s*(?:mutable\s+)?std::function</;
            my $plain = $text;
            1 while $plain =~ s/<[^<>]*>//g;
            next if $plain =~ /\(/;   # a method taking or returning one
            $plain =~ s/\s+/ /g;
            print "$file: $class holds a std::function member for a layer above to fill:$plain\n";
            $failures++;
        }
        close $in;
    }
    exit ($failures ? 1 : 0);
'
