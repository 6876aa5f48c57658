#!/usr/bin/env bash
# Fails when a file of ui/ or engine/surface/ writes a field of a strip (struct TrackLive,
# model/TrackLive.h) or of a record in it (assigns it, stores, exchanges, fetch_*es or
# compare_exchanges it, increments it, takes a writable reference to it or hands the field
# itself on to a call) instead of
# going through StripControl (model/StripControl.h). A strip is recognised through the
# names the code gives one (live, strip, and a live member: track.live, t->live,
# tracks[i].live). Argument: the root.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
cd "$root"

[ -f model/TrackLive.h ] || { echo "model/TrackLive.h is missing"; exit 1; }

find ui engine/surface -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort \
    | perl -e '
    use strict; use warnings;

    # The data members declared at the top level of struct TrackLive.
    open my $in, "<", "model/TrackLive.h" or die "model/TrackLive.h: $!";
    my (%fields, $inside, $depth);
    $depth = 0;
    while (my $line = <$in>) {
        if (! $inside) {
            $inside = 1 if $line =~ /^struct TrackLive\b/;
            next;
        }
        my $opens = () = $line =~ /\{/g;
        my $closes = () = $line =~ /\}/g;
        my $level = $depth;
        $depth += $opens - $closes;
        last if $level >= 1 && $depth == 0;
        next unless $level == 1 && $line =~ /;\s*$/;
        next if $line =~ m{^\s*(//|/\*|\*)} || $line !~ /^\s{4}[A-Za-z_]/;
        next if $line =~ /^\s{4}(return|using|static|enum|struct|class|friend|virtual|explicit|JUCE_|public|private)\b/;
        my $plain = $line;
        1 while $plain =~ s/<[^<>]*>//g;
        1 while $plain =~ s/\{[^{}]*\}//g;
        $plain =~ s/;\s*$//;
        next if $plain =~ /[()]/;   # a function
        for my $piece (split /,/, $plain) {
            my ($declarator) = split /=/, $piece, 2;
            $fields{$1} = 1 if $declarator =~ /(\w+)\s*$/;
        }
    }
    close $in;
    print join (" ", sort keys %fields), "\n" if $ENV{SHOW_FIELDS};
    die "no field found in struct TrackLive\n" unless %fields;

    my $names = join "|", sort keys %fields;
    my $owner = qr/(?:\blive|\bstrip|(?:\w|\])\s*(?:\.|->)\s*live)\s*(?:\.|->)\s*/;
    my $chain = qr/(?:\s*(?:\.|->)\s*\w+|\s*\[[^\]]*\])*/;
    my $atomicWrite = qr/\.\s*(?:store|exchange|fetch_\w+|compare_exchange_\w+)\s*\(/;
    my $failures = 0;
    while (my $file = <STDIN>) {
        chomp $file;
        open my $src, "<", $file or next;
        my $n = 0;
        while (my $line = <$src>) {
            $n++;
            next if $line =~ m{^\s*(//|\*)};
            my $hit;
            if ($line =~ /$owner($names)\b$chain\s*(?:\.\*\s*\w+\s*\)?\s*)?(?:[-+*\/%|&^]|<<|>>)?=(?!=)/) { $hit = $1; }
            elsif ($line =~ /$owner($names)\b$chain\s*$atomicWrite/) { $hit = $1; }
            elsif ($line =~ /$owner($names)\b$chain\s*(?:\+\+|--)/) { $hit = $1; }
            elsif ($line =~ /(?:\+\+|--)\s*$owner($names)\b/) { $hit = $1; }
            elsif ($line =~ /(?<!const )\bauto\s*&\s*\w+\s*=\s*[^;=]*?$owner($names)\b$chain\s*;/) { $hit = $1; }   # a writable alias
            elsif ($line =~ /for\s*\(\s*auto\s*&\s*\w+\s*:\s*$owner($names)\b/) { $hit = $1; }   # a writable loop alias
            elsif ($line =~ /[(,]\s*&?$owner($names)\s*[,)]/) { $hit = $1; }   # handed on whole, by reference
            if (defined $hit) {
                print "$file:$n writes the strip field $hit outside StripControl\n";
                $failures++;
            }
        }
        close $src;
    }
    exit ($failures ? 1 : 0);
'
