#include "ui/chat/historico_da_conversa.h"

#include <QApplication>
#include <QDateTime>
#include <QVBoxLayout>

#include <set>

#include <ctime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
qint64 em(int ano, int mes, int dia, int hora = 12) {
    return QDateTime(QDate(ano, mes, dia), QTime(hora, 0)).toMSecsSinceEpoch();
}
Message msg(const char* papel, qint64 criada) {
    return Message(u"m"_s, u"c"_s, QString::fromLatin1(papel), {}, criada, criada);
}
} // namespace

TEST(HistoricoDaConversa, DayLabels) {
    const qint64 agora = em(2026, 12, 17, 9);
    struct Caso {
        qint64 instante;
        const char* rotulo;
    };
    for (const Caso& c :
         {Caso{em(2026, 12, 17, 0), "Hoje"}, Caso{em(2026, 12, 17, 23), "Hoje"},
          Caso{em(2026, 12, 16, 23), "Ontem"}, Caso{em(2026, 3, 3), "3 de mar"},
          Caso{em(2026, 12, 15), "15 de dez"}, Caso{em(2023, 3, 3), "3 de mar de 2023"},
          Caso{em(2025, 12, 31), "31 de dez de 2025"}, Caso{em(2027, 1, 2), "2 de jan de 2027"}}) {
        SCOPED_TRACE(c.rotulo);
        EXPECT_EQ(chat_page::rotuloDoDia(c.instante, agora), QString::fromUtf8(c.rotulo));
    }
}

TEST(HistoricoDaConversa, TurnDividerAndNewDay) {
    const Message resposta = msg("assistant", em(2026, 3, 3, 23));
    const Message pergunta = msg("user", em(2026, 3, 4, 0));
    EXPECT_TRUE(divisor_turno::separarTurnos(&resposta, pergunta));
    EXPECT_FALSE(divisor_turno::separarTurnos(&pergunta, pergunta));
    EXPECT_FALSE(divisor_turno::separarTurnos(&pergunta, resposta));
    EXPECT_FALSE(divisor_turno::separarTurnos(nullptr, pergunta));
    // Either side of local midnight is another day; the first row always opens one.
    EXPECT_TRUE(chat_page::mudouDeDia(&resposta, pergunta));
    EXPECT_FALSE(chat_page::mudouDeDia(&pergunta, msg("assistant", em(2026, 3, 4, 22))));
    EXPECT_TRUE(chat_page::mudouDeDia(nullptr, pergunta));
}

// The body of a row takes the row's width up to its limit, centred (within a pixel a side), or
// the width between the side margins; the layouts around it measure it at the width it is shown
// at (a wrapped text measured at another width would be laid out again twice a frame while it
// grows).
TEST(HistoricoDaConversa, TheBodyIsMeasuredAtTheWidthItIsShownAt) {
    // Hints at the width it has, as a text does, and keeps the widths it is asked at.
    class Corpo : public QWidget {
    public:
        Corpo() {
            QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
            p.setHeightForWidth(true);
            setSizePolicy(p);
        }
        bool hasHeightForWidth() const override { return true; }
        int heightForWidth(int largura) const override {
            larguras.insert(largura);
            return largura > 0 ? (area + largura - 1) / largura : 0;
        }
        QSize sizeHint() const override { return {width(), (area + qMax(1, width()) - 1) / qMax(1, width())}; }
        int area = 40000;
        mutable std::set<int> larguras;
    };
    const struct {
        const char* layout;
        int largura;
        // Where the body sits across the row, and how wide.
        int x;
        int larguraDoCorpo;
    } casos[] = {
        {"boxed", 713, 0, 713},
        {"boxed", 1500, 260, 980},
        {"full", 713, 12, 713 - 12 - 20},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.layout) + " " + std::to_string(caso.largura));
        QWidget linha;
        auto* fora = new QVBoxLayout(&linha);
        fora->setContentsMargins(0, 0, 0, 0);
        auto* corpo = new Corpo;
        auto* miolo = new MioloDaConversa(corpo, QString::fromLatin1(caso.layout));
        fora->addWidget(miolo);
        fora->addStretch();
        linha.resize(caso.largura, 400);
        linha.show();
        QApplication::processEvents();
        corpo->larguras.clear();
        corpo->area = 80000;
        corpo->updateGeometry();
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        EXPECT_EQ(corpo->larguras, (std::set<int>{corpo->width()}));
        EXPECT_NEAR(corpo->x(), caso.x, 1);
        EXPECT_NEAR(corpo->width(), caso.larguraDoCorpo, 2);
        EXPECT_EQ(corpo->height(), corpo->heightForWidth(corpo->width()));
    }
}

namespace {
// Sets TZ for one scope and puts the previous value back.
class FusoDoTeste {
public:
    explicit FusoDoTeste(const char* tz) : _tinha(qEnvironmentVariableIsSet("TZ")), _antes(qgetenv("TZ")) {
        trocar(tz);
    }
    ~FusoDoTeste() {
        if (_tinha)
            qputenv("TZ", _antes);
        else
            qunsetenv("TZ");
        tzset();
    }
    static void trocar(const char* tz) {
        qputenv("TZ", tz);
        tzset();
    }

private:
    bool _tinha;
    QByteArray _antes;
};
} // namespace

TEST(HistoricoDaConversa, NewDayFollowsTheTimeZone) {
    // 22:30 and 23:30 UTC of 3 March: one day in UTC, either side of midnight an hour east,
    // and one day again (the 3rd, 19:30 and 20:30) three hours west. Each switch of the zone
    // shows at once, the days already asked for in another zone notwithstanding.
    const qint64 antes = QDateTime(QDate(2026, 3, 3), QTime(22, 30), Qt::UTC).toMSecsSinceEpoch();
    const qint64 depois = antes + 3'600'000;
    const Message a = msg("assistant", antes);
    const Message b = msg("user", depois);
    FusoDoTeste fuso("UTC0");
    const struct {
        const char* tz;
        bool outroDia;
        QDate diaDoSegundo;
    } casos[] = {
        {"UTC0", false, QDate(2026, 3, 3)},
        {"LES-1", true, QDate(2026, 3, 4)},
        {"OES3", false, QDate(2026, 3, 3)},
        {"LES-1", true, QDate(2026, 3, 4)},
        {"UTC0", false, QDate(2026, 3, 3)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tz);
        FusoDoTeste::trocar(c.tz);
        // Asked twice: the second answer comes from what the first kept.
        for (int vez = 0; vez < 2; ++vez) {
            EXPECT_EQ(chat_page::mudouDeDia(&a, b), c.outroDia);
            EXPECT_EQ(chat_page::diaLocal(depois), c.diaDoSegundo);
            EXPECT_EQ(chat_page::diaLocal(depois), QDateTime::fromMSecsSinceEpoch(depois).toLocalTime().date());
        }
        EXPECT_EQ(chat_page::rotuloDoDia(depois, depois + 60'000), u"Hoje"_s);
    }
}
