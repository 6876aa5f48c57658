#!/usr/bin/env bash
# Fails when a source file outside model/ writes a field of the project (assigns it,
# increments it, changes a container field in place or takes a writable reference to it)
# instead of calling the project's methods, or when the project holds a std::function member that a layer above fills. The
# fields are the data members of class Project (model/Project.h) and of the per-session
# settings it inherits (model/SessionSettings.h); a write is recognised through the names
# the code gives a project (project, proj, p, owner, getProject()). The tests and the
# benchmarks, which build their sessions by hand, are not checked. Argument: the root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

for f in model/Project.h model/SessionSettings.h; do
    [ -f "$f" ] || { echo "$f is missing"; exit 1; }
done

find . \( -path ./build -o -path './build-*' -o -path ./.git -o -path ./tests -o -path ./bench -o -path ./model \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort \
    | perl -e '
    use strict; use warnings;

    # The data members declared at the top level of one class body.
    sub members {
        my ($file, $head) = @_;
        open my $in, "<", $file or die "$file: $!";
        my @lines = <$in>;
        close $in;
        my (%names, @hooks, $inside, $depth);
        $depth = 0;
        my $pending = "";
        for my $line (@lines) {
            if (! $inside) {
                $inside = 1 if $line =~ /^$head\b/;
                next;
            }
            my $opens = () = $line =~ /\{/g;
            my $closes = () = $line =~ /\}/g;
            my $level = $depth;
            $depth += $opens - $closes;
            last if $level >= 1 && $depth == 0;   # the end of the body
            next unless $level == 1;
            next if $line =~ m{^\s*(//|/\*|\*)};
            my $text = $pending . $line;
            if ($text !~ /;\s*$/ ) {
                # A declaration over two lines (a long type, then the name).
                $pending = ($text =~ /^\s{4}std::function</ || $pending ne "") ? $text : "";
                next;
            }
            $pending = "";
            next unless $text =~ /^\s{4}[A-Za-z_]/;
            next if $text =~ /^\s{4}(return|using|static|enum|struct|class|friend|virtual|explicit|typedef|template|JUCE_|public|private|protected)\b/;
            push @hooks, $text if $text =~ /^\s{4}std::function</;
            my $plain = $text;
            1 while $plain =~ s/<[^<>]*>//g;
            $plain =~ s/;\s*$//;
            my ($first) = split /[={]/, $plain, 2;
            next if $first =~ /[()]/;   # a function
            for my $piece (split /,/, $plain) {
                my ($declarator) = split /[={]/, $piece, 2;
                next if $declarator =~ /[()]/;
                $names{$1} = 1 if $declarator =~ /(\w+)\s*$/;
            }
        }
        return (\%names, \@hooks);
    }

    my ($project, $hooks) = members ("model/Project.h", "class Project\\b");
    my ($settings) = members ("model/SessionSettings.h", "struct SessionSettings\\b");
    my %fields = (%$project, %$settings);
    print join (" ", sort keys %fields), "\n" if $ENV{SHOW_FIELDS};
    my $failures = 0;

    for my $hook (@$hooks) {
        $hook =~ s/\s+/ /g;
        print "model/Project.h: a std::function member for a layer above to fill:$hook\n";
        $failures++;
    }

    my $names = join "|", sort keys %fields;
    my $owner = qr/\b(?:project|proj|p|owner|getProject\s*\(\s*\))\s*(?:\.|->)\s*/;
    my $chain = qr/(?:\s*(?:\.|->)\s*\w+|\s*\[[^\]]*\])*/;
    while (my $file = <STDIN>) {
        chomp $file;
        open my $in, "<", $file or next;
        my $n = 0;
        while (my $line = <$in>) {
            $n++;
            next if $line =~ m{^\s*//};
            my $hit;
            if ($line =~ /$owner($names)\b$chain\s*(?:[-+*\/%|&^]|<<|>>)?=(?!=)/) { $hit = $1; }
            elsif ($line =~ /$owner($names)\b$chain\s*(?:\+\+|--)/) { $hit = $1; }
            elsif ($line =~ /(?:\+\+|--)\s*$owner($names)\b/) { $hit = $1; }
            elsif ($line =~ /$owner($names)\b$chain\s*\.\s*(?:insert|erase|clear|push_back|emplace_back|emplace|pop_back|swap|assign)\s*\(/) { $hit = $1; }
            elsif ($line =~ /(?<!const )\bauto\s*&\s*\w+\s*=\s*$owner($names)\s*;/) { $hit = $1; }   # a writable alias
            if (defined $hit) {
                print "$file:$n writes the project field $hit outside model/\n";
                $failures++;
            }
        }
        close $in;
    }
    exit ($failures ? 1 : 0);
'
