// A routine's first run time around the days the clock moves, with TZ set to zones whose
// rules differ: the old Brazilian summer time (the clock went forward at midnight, so 00:xx
// did not exist, and back from 00:00 to 23:00), Central Europe (02:00 to 03:00 and back from
// 03:00), the American East (02:00 to 03:00 and back from 02:00) and India (no change, half-hour
// offset). For many "now"s and every half hour of the day, the answer is compared with what the
// local clock itself says, read minute by minute: the first instant after now whose clock shows
// the wanted time on the first day that can hold it, the first of two when the clock showed it
// twice, and as far past a skipped hour as the time stood inside it.

#include "core/base/relogio.h"
#include "sinapses/rotinas_no_pc.h"
#include "sinapses/zerudad.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// TZ set for the life of one object, and put back.
class FusoDoProcesso {
public:
    explicit FusoDoProcesso(const char* tz) : _antes(qgetenv("TZ")), _tinha(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", tz);
        tzset();
    }
    ~FusoDoProcesso() {
        if (_tinha)
            qputenv("TZ", _antes);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray _antes;
    bool _tinha;
};

// The clock's reading at an instant, as "seconds" of a day-count calendar (UTC arithmetic on
// the local wall time).
qint64 parede(qint64 instante) {
    const QDateTime l = QDateTime::fromSecsSinceEpoch(instante).toLocalTime();
    return QDateTime(l.date(), l.time(), Qt::UTC).toSecsSinceEpoch();
}

// The oracle, from the clock alone: the instant the local clock first shows `alvo` (a wall time
// as above), or, when the clock jumped over it, the instant of the jump plus how far `alvo`
// stood past the jump's start. Scans half-hour steps (every offset here is a multiple of 30
// minutes and every change falls on one) from 16 hours before `alvo` read as UTC.
qint64 instanteDoRelogio(qint64 alvo) {
    static std::map<std::pair<QByteArray, qint64>, qint64> memoria;
    const auto chave = std::pair{qgetenv("TZ"), alvo};
    if (const auto it = memoria.find(chave); it != memoria.end()) return it->second;
    qint64 r = 0;
    for (qint64 t = alvo - 16 * 3600; t <= alvo + 16 * 3600; t += 1800) {
        const qint64 p = parede(t);
        if (p == alvo) {
            r = t;
            break;
        }
        if (p > alvo) {
            // Jumped over it: the clock read parede(t - 1800) + 1800 at the jump's start.
            r = t + (alvo - (parede(t - 1800) + 1800));
            break;
        }
    }
    memoria.emplace(chave, r);
    return r;
}

// The first run the rules give, by the oracle: today at the time (the first day counted from
// `now`'s local date, the time of day rolled over), else the next day; a weekly one moves on
// to the wanted weekday.
qint64 esperada(qint64 agora, int horas, int minutos, std::optional<int> diaDaSemana) {
    const QDate hoje = QDateTime::fromSecsSinceEpoch(agora).toLocalTime().date();
    const auto em = [&](const QDate& dia) {
        return QDateTime(dia, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + qint64(horas) * 3600 +
               qint64(minutos) * 60;
    };
    QDate dia = hoje;
    if (instanteDoRelogio(em(dia)) <= agora) dia = dia.addDays(1);
    if (diaDaSemana)
        while (QDateTime::fromSecsSinceEpoch(em(dia), Qt::UTC).date().dayOfWeek() != *diaDaSemana)
            dia = dia.addDays(1);
    return instanteDoRelogio(em(dia));
}

struct Mudanca {
    const char* fuso;
    // The instant the clock moved (UTC), and what it did, for the messages.
    const char* quando;
    const char* oque;
};

const std::vector<Mudanca> kMudancas = {
    {"America/Sao_Paulo", "2018-11-04T03:00:00Z", "00:00 -> 01:00"},
    {"America/Sao_Paulo", "2019-02-17T02:00:00Z", "00:00 -> 23:00"},
    {"Europe/Berlin", "2026-03-29T01:00:00Z", "02:00 -> 03:00"},
    {"Europe/Berlin", "2026-10-25T01:00:00Z", "03:00 -> 02:00"},
    {"America/New_York", "2026-03-08T07:00:00Z", "02:00 -> 03:00"},
    {"America/New_York", "2026-11-01T06:00:00Z", "02:00 -> 01:00"},
    {"Asia/Kolkata", "2026-03-29T01:00:00Z", "none, +05:30"},
};

class PrimeiraExecucaoNosFusos : public ::testing::Test {
protected:
    void SetUp() override { relogio::RelogioManual::instalar(0); }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    static QDateTime calcular(qint64 agora, const Json& quando) {
        relogio::RelogioManual::desinstalar();
        relogio::RelogioManual::instalar(agora * 1000);
        RotinaDaSinapse r;
        r.quando = quando;
        return RotinasNoPc::proxima(r);
    }
    static QString hora(int h, int m) {
        return QString::number(h).rightJustified(2, u'0') + u':' + QString::number(m).rightJustified(2, u'0');
    }
};

} // namespace

TEST_F(PrimeiraExecucaoNosFusos, DiariaESemanalSeguemORelogioLocalEmVoltaDaMudanca) {
    for (const Mudanca& mudanca : kMudancas) {
        const FusoDoProcesso fuso(mudanca.fuso);
        const qint64 virada =
            QDateTime::fromString(QString::fromLatin1(mudanca.quando), Qt::ISODate).toSecsSinceEpoch();
        int falhas = 0;
        // "Now" from two days before the change to two days after, every 67 minutes (so it
        // falls on every minute of the hour over the run), and the times of day around it.
        for (qint64 agora = virada - 2 * 86400; agora <= virada + 2 * 86400 && falhas < 5; agora += 67 * 60) {
            for (int h = 0; h < 24 && falhas < 5; ++h)
                for (int m : {0, 30}) {
                    const qint64 quer = esperada(agora, h, m, std::nullopt);
                    const QDateTime veio =
                        calcular(agora, Json{{"freq", "diaria"}, {"hora", hora(h, m).toStdString()}});
                    if (veio.toSecsSinceEpoch() != quer || veio.toSecsSinceEpoch() <= agora) {
                        ADD_FAILURE() << mudanca.fuso << " (" << mudanca.oque << ") now "
                                      << QDateTime::fromSecsSinceEpoch(agora)
                                             .toLocalTime()
                                             .toString(Qt::ISODate)
                                             .toStdString()
                                      << " daily " << hora(h, m).toStdString() << ": got "
                                      << veio.toLocalTime().toString(Qt::ISODate).toStdString() << " wanted "
                                      << QDateTime::fromSecsSinceEpoch(quer)
                                             .toLocalTime()
                                             .toString(Qt::ISODate)
                                             .toStdString();
                        ++falhas;
                    }
                }
            // Weekly on the change's own weekday and the one after, at a few hours.
            const int diaDaMudanca = QDateTime::fromSecsSinceEpoch(virada).toLocalTime().date().dayOfWeek();
            for (int dia : {diaDaMudanca, diaDaMudanca % 7 + 1})
                for (int h : {0, 1, 2, 3, 23}) {
                    if (falhas >= 5) break;
                    const qint64 quer = esperada(agora, h, 30, dia);
                    const QDateTime veio = calcular(agora, Json{{"freq", "semanal"},
                                                                {"hora", hora(h, 30).toStdString()},
                                                                {"dia_semana", dia % 7}});
                    if (veio.toSecsSinceEpoch() != quer) {
                        ADD_FAILURE() << mudanca.fuso << " (" << mudanca.oque << ") now "
                                      << QDateTime::fromSecsSinceEpoch(agora)
                                             .toLocalTime()
                                             .toString(Qt::ISODate)
                                             .toStdString()
                                      << " weekly day " << dia << " " << hora(h, 30).toStdString() << ": got "
                                      << veio.toLocalTime().toString(Qt::ISODate).toStdString() << " wanted "
                                      << QDateTime::fromSecsSinceEpoch(quer)
                                             .toLocalTime()
                                             .toString(Qt::ISODate)
                                             .toStdString();
                        ++falhas;
                    }
                }
        }
    }
}

// The cases a person would check by hand on the clock, one per kind of day.
TEST_F(PrimeiraExecucaoNosFusos, UmaHoraQueNaoExisteOuExisteDuasVezes) {
    struct Caso {
        const char* nome;
        const char* fuso;
        const char* agora;
        const char* hora;
        const char* esperada; // local wall time with its offset
    };
    const std::vector<Caso> casos = {
        // The skipped hour: as far past it as the time stood inside it.
        {"Berlin 02:30 skipped", "Europe/Berlin", "2026-03-28T22:00:00Z", "02:30",
         "2026-03-29T03:30:00+02:00"},
        {"Berlin 08:00 after the jump", "Europe/Berlin", "2026-03-28T22:00:00Z", "08:00",
         "2026-03-29T08:00:00+02:00"},
        {"New York 02:15 skipped", "America/New_York", "2026-03-08T05:00:00Z", "02:15",
         "2026-03-08T03:15:00-04:00"},
        {"New York 08:00 after the jump", "America/New_York", "2026-03-08T05:00:00Z", "08:00",
         "2026-03-08T08:00:00-04:00"},
        {"Sao Paulo midnight skipped", "America/Sao_Paulo", "2018-11-03T23:00:00Z", "00:00",
         "2018-11-04T01:00:00-02:00"},
        {"Sao Paulo 00:30 skipped", "America/Sao_Paulo", "2018-11-03T23:00:00Z", "00:30",
         "2018-11-04T01:30:00-02:00"},
        // The hour shown twice: its first time.
        {"Berlin 02:30 twice", "Europe/Berlin", "2026-10-24T22:00:00Z", "02:30", "2026-10-25T02:30:00+02:00"},
        {"New York 01:30 twice", "America/New_York", "2026-11-01T04:00:00Z", "01:30",
         "2026-11-01T01:30:00-04:00"},
        {"Sao Paulo 23:30 twice", "America/Sao_Paulo", "2019-02-16T23:00:00Z", "23:30",
         "2019-02-16T23:30:00-02:00"},
        // Between its two times, the first has passed: the next day, never a second run today.
        {"New York between the two 01:30s", "America/New_York", "2026-11-01T05:45:00Z", "01:30",
         "2026-11-02T01:30:00-05:00"},
        // A day of 23 or 25 hours still gives the wanted time on the clock.
        {"Berlin 23:00 on the long day", "Europe/Berlin", "2026-10-24T22:00:00Z", "23:00",
         "2026-10-25T23:00:00+01:00"},
        {"India half-hour offset", "Asia/Kolkata", "2026-03-28T20:00:00Z", "08:00",
         "2026-03-29T08:00:00+05:30"},
        {"rolled over into the skipped hour", "Europe/Berlin", "2026-03-28T20:00:00Z", "26:30",
         "2026-03-29T03:30:00+02:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const FusoDoProcesso fuso(c.fuso);
        const qint64 agora =
            QDateTime::fromString(QString::fromLatin1(c.agora), Qt::ISODate).toSecsSinceEpoch();
        const QDateTime veio = calcular(agora, Json{{"freq", "diaria"}, {"hora", c.hora}});
        const QDateTime quer = QDateTime::fromString(QString::fromLatin1(c.esperada), Qt::ISODate);
        EXPECT_EQ(veio.toSecsSinceEpoch(), quer.toSecsSinceEpoch())
            << veio.toLocalTime().toString(Qt::ISODateWithMs).toStdString() << " "
            << veio.toLocalTime().offsetFromUtc();
    }
}
