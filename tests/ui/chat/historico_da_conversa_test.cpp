#include "ui/chat/historico_da_conversa.h"
#include "core/texto/idioma.h"

#include "ui/base/tema.h"
#include "ui/mensagem/message_view.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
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

// The day separators follow the interface's language.
TEST(HistoricoDaConversa, DayLabelsInEachLanguage) {
    const qint64 agora = em(2026, 12, 17, 9);
    const struct {
        const char* lingua;
        qint64 instante;
        const char* rotulo;
    } casos[] = {
        {"en", em(2026, 12, 17, 0), "Today"},    {"en", em(2026, 12, 16), "Yesterday"},
        {"en", em(2026, 3, 3), "Mar 3"},         {"en", em(2023, 3, 3), "Mar 3, 2023"},
        {"es", em(2026, 12, 17, 0), "Hoy"},      {"es", em(2026, 12, 16), "Ayer"},
        {"es", em(2026, 12, 15), "15 dic"},      {"ja", em(2026, 12, 17, 0), "今日"},
        {"ja", em(2026, 3, 3), "3月3日"},        {"ja", em(2023, 3, 3), "2023年3月3日"},
        {"pt", em(2026, 3, 3), "3 de mar"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.lingua) + " " + c.rotulo);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(chat_page::rotuloDoDia(c.instante, agora), QString::fromUtf8(c.rotulo));
    }
    Idioma::aplicar(u"pt"_s);
}

TEST(HistoricoDaConversa, TurnDividerAndNewDay) {
    const Message resposta = msg("assistant", em(2026, 3, 3, 23));
    const Message pergunta = msg("user", em(2026, 3, 4, 0));
    EXPECT_TRUE(divisor_turno::separarTurnos(&resposta.role, pergunta.role));
    EXPECT_FALSE(divisor_turno::separarTurnos(&pergunta.role, pergunta.role));
    EXPECT_FALSE(divisor_turno::separarTurnos(&pergunta.role, resposta.role));
    EXPECT_FALSE(divisor_turno::separarTurnos(nullptr, pergunta.role));
    // Either side of local midnight is another day; the first row always opens one.
    EXPECT_TRUE(chat_page::mudouDeDia(resposta.createdAt, pergunta.createdAt));
    EXPECT_FALSE(chat_page::mudouDeDia(pergunta.createdAt, em(2026, 3, 4, 22)));
    EXPECT_TRUE(chat_page::mudouDeDia(std::nullopt, pergunta.createdAt));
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

// A row lays its parts out itself, in the body-width band, to the pixel where a widget holding
// them in that band puts them: at every width and layout the row is as tall, each part sits at
// the same place, and the row draws the same picture.
TEST(HistoricoDaConversa, TheRowPlacesItsPartsAsAWidgetInTheBandWould) {
    tema::aplicar(tema::Modo::claro, 1.0);
    const qint64 dia = QDateTime(QDate(2026, 3, 3), QTime(12, 0)).toMSecsSinceEpoch();
    const auto mensagem = [dia](const char* papel, const QString& texto) {
        Message m(u"m"_s, u"c"_s, QString::fromLatin1(papel), {ContentPart::text(texto)}, dia, dia + 2500);
        m.status = u"completed"_s;
        return m;
    };
    const QString longo =
        QString(u"Uma frase que quebra em várias linhas conforme a largura da coluna. "_s).repeated(30);
    struct Partes {
        MessageView* vista;
        QWidget* sanfona;
    };
    // An accordion that would rather be wider than the band, and even at its least is.
    class Larga : public QWidget {
    public:
        QSize sizeHint() const override { return {1200, 30}; }
        QSize minimumSizeHint() const override { return {1100, 30}; }
    };
    const auto partes = [](const Message& m) {
        Partes p{new MessageView, new Larga};
        EntradasDaMensagem e;
        e.mensagem = m;
        p.vista->definir(e, {});
        return p;
    };
    const struct {
        const char* layout;
        int largura;
        const char* papel;
        bool comAsBordas;
    } casos[] = {
        {"boxed", 420, "assistant", true},  {"boxed", 713, "assistant", false},
        {"boxed", 981, "user", true},       {"boxed", 1500, "assistant", true},
        {"boxed", 1501, "user", false},     {"full", 420, "user", true},
        {"full", 713, "assistant", true},   {"full", 1500, "assistant", false},
        {"outro", 1200, "assistant", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.layout) + " " + std::to_string(caso.largura) + " " + caso.papel);
        const QString layout = QString::fromLatin1(caso.layout);
        const Message m =
            mensagem(caso.papel, caso.papel == std::string("user") ? u"Qual a capital?"_s : longo);
        // The row.
        const Partes a = partes(m);
        LinhaDoHistoricoView linha(u"m"_s, a.vista, layout);
        // The same parts in a widget, in the band, in a row.
        const Partes b = partes(m);
        QWidget referencia;
        auto* fora = new QVBoxLayout(&referencia);
        fora->setContentsMargins(0, 0, 0, 0);
        auto* dentro = new QWidget;
        auto* coluna = new QVBoxLayout(dentro);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        fora->addWidget(new MioloDaConversa(dentro, layout));
        if (caso.comAsBordas) {
            linha.definirDivisor(true);
            linha.definirSeparador(dia);
            linha.definirSanfona(a.sanfona);
            coluna->addWidget(new DivisorDeTurno);
            coluna->addWidget(new SeparadorDeDia(dia));
        } else {
            delete a.sanfona;
        }
        coluna->addWidget(b.vista);
        if (caso.comAsBordas)
            coluna->addWidget(b.sanfona);
        else
            delete b.sanfona;

        // As the list measures a row.
        const auto alturaPara = [&caso](const QWidget& w) {
            return w.hasHeightForWidth() ? w.heightForWidth(caso.largura) : w.sizeHint().height();
        };
        const int altura = alturaPara(referencia);
        EXPECT_GT(altura, 0);
        EXPECT_EQ(alturaPara(linha), altura);
        for (QWidget* w : {static_cast<QWidget*>(&linha), &referencia}) {
            w->resize(caso.largura, altura);
            w->show();
        }
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(a.vista->geometry().translated(a.vista->parentWidget()->mapTo(&linha, QPoint())),
                  b.vista->geometry().translated(b.vista->parentWidget()->mapTo(&referencia, QPoint())));
        if (caso.comAsBordas)
            EXPECT_EQ(a.sanfona->mapTo(&linha, QPoint()), b.sanfona->mapTo(&referencia, QPoint()));
        if (layout != u"full"_s) EXPECT_LE(a.vista->width(), 980);
        // The window shown last gives its first button the focus, which draws it otherwise.
        if (QWidget* foco = QApplication::focusWidget()) foco->clearFocus();
        EXPECT_EQ(linha.grab().toImage(), referencia.grab().toImage());
        // Nothing between the row and its parts.
        EXPECT_EQ(a.vista->parentWidget(), &linha);

        // The message grows: asked its height before anything is laid out again, each says the
        // new one, as the list asks once the sizes above the change were asked again.
        const Message maior = mensagem(caso.papel, m.text() + u"\n\n"_s + longo);
        for (const auto& [vista, topo] :
             {std::pair<MessageView*, QWidget*>{a.vista, &linha}, {b.vista, &referencia}}) {
            EntradasDaMensagem e;
            e.mensagem = maior;
            vista->definir(e, {});
            for (QWidget* w = vista; w && w != topo; w = w->parentWidget())
                w->updateGeometry();
        }
        EXPECT_EQ(linha.hasHeightForWidth(), referencia.hasHeightForWidth());
        const int novaAltura = alturaPara(linha);
        EXPECT_EQ(novaAltura, alturaPara(referencia));
        // An answer is measured at its width (a prompt's bubble by its hint, once laid out).
        if (linha.hasHeightForWidth()) EXPECT_GT(novaAltura, altura);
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
            EXPECT_EQ(chat_page::mudouDeDia(a.createdAt, b.createdAt), c.outroDia);
            EXPECT_EQ(chat_page::diaLocal(depois), c.diaDoSegundo);
            EXPECT_EQ(chat_page::diaLocal(depois), QDateTime::fromMSecsSinceEpoch(depois).toLocalTime().date());
        }
        EXPECT_EQ(chat_page::rotuloDoDia(depois, depois + 60'000), u"Hoje"_s);
    }
}
