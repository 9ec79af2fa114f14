/*
 * Builds a card that is laid out once, in its constructor, and has no code to rebuild itself
 * afterwards. A painted circle holds the figure, which follows a mood watcher obtained from the
 * companions' state, so the figure can change while the greeting and buttons stay as built. The
 * buttons come from one static list, in its order. A click leaves the card only through the
 * `iniciar` callback, which gets the translated prompt; the card itself neither sends nor stores
 * anything.
 */
#include "ui/sinapses/boas_vindas_da_sinapse.h"

#include "core/texto/idioma.h"
#include "novidades/tela.h"
#include "plataforma/recursos.h"
#include "sinapses/personagem_da_sinapse.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The figure in a soft circle of the companion's colour.
class Circulo : public QWidget {
public:
    Circulo(const SinapsesEstado& estado, const Zerudad& sinapse, bool movimentoReduzido)
        : _cor(aparencia::corDaAparencia(sinapse.aparencia)) {
        // The side is the figure's 116 px plus 8 px on each side: 8 + 116 + 8 = 132. The move to
        // (8, 8) depends on the same sum, so the three numbers change together.
        setFixedSize(132, 132);
        auto* figura = new MascoteDaSinapse(sinapse.aparencia, HumorDaSinapse::acenando, 116, this);
        figura->move(8, 8);
        // Set before the figure starts to follow the mood, so that the choice already holds when
        // the first mood comes in.
        figura->definirMovimentoReduzido(movimentoReduzido);
        figura->seguir(VigiaDoHumor::compartilhado(estado, sinapse), true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient's radius is half the width, 66 px, so it reaches its faintest tone (alpha
        // 0.02) exactly at the rim of the ellipse.
        QRadialGradient g(rect().center(), width() / 2.0);
        g.setColorAt(0, componentes::comAlfa(_cor, 0.30));
        g.setColorAt(1, componentes::comAlfa(_cor, 0.02));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
    }

private:
    QColor _cor;
};

} // namespace

const QList<BoasVindasDaSinapse::Sugestao>& BoasVindasDaSinapse::sugestoes() {
    // The entries hold bare pointers to string literals, which live as long as the program. They
    // stay untranslated here and are translated where they are used, so the static list does not
    // fix a language.
    static const QList<Sugestao> s = {
        {u"Acompanhar um projeto", u"radar",
         u"Acompanhe este projeto e me avise quando algo precisar de mim: "},
        {u"Criar uma rotina", u"relogio", u"Crie uma rotina para todo dia às 8h que "},
        {u"Organizar meu dia", u"marcado", u"Me ajude a organizar o meu dia. Hoje eu preciso "},
        {u"Cuidar de uma pasta", u"pasta", u"Na pasta que eu liberar para você, "},
    };
    return s;
}

BoasVindasDaSinapse::BoasVindasDaSinapse(const SinapsesEstado& estado, const Zerudad& sinapse, QWidget* pai,
                                         std::function<void(QString)> iniciar, bool movimentoReduzido)
    : QFrame(pai) {
    setObjectName(u"sinapse-boas-vindas"_s);
    setMaximumWidth(620);
    const tema::Cores& c = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    const int lado = Tela::ehLargo(this) ? 28 : 20;
    coluna->setContentsMargins(lado, 24, lado, 24);
    coluna->setSpacing(12);
    coluna->addWidget(new Circulo(estado, sinapse, movimentoReduzido), 0, Qt::AlignHCenter);
    // The name is the companion's own: never read as rich text, never translated.
    const QString nome = sinapse.nome.trimmed().isEmpty() ? sinapse.id : sinapse.nome.trimmed();
    // The name goes in after the translation, so the text looked up is the same for every
    // companion.
    QLabel* ola = componentes::textoSimples(idioma::t(u"Oi, eu sou {nome}."_s).replace(u"{nome}"_s, nome), 20,
                                            c.naSuperficie, true);
    ola->setObjectName(u"saudacao-da-sinapse"_s);
    ola->setAlignment(Qt::AlignHCenter);
    ola->setWordWrap(true);
    coluna->addWidget(ola);
    QLabel* texto = componentes::textoSimples(
        idioma::t(
            u"Me diga o que acompanhar, peça um resumo ou crie uma rotina. Eu continuo daqui e aviso quando "
            u"precisar de você."_s),
        14, c.naSuperficieVariante);
    texto->setAlignment(Qt::AlignHCenter);
    texto->setWordWrap(true);
    coluna->addWidget(texto);
    coluna->addSpacing(4);
    int i = 0;
    for (const Sugestao& s : sugestoes()) {
        auto* b = new QPushButton(recursos::iconeDaInterface(QString::fromUtf16(s.icone), c.primaria),
                                  idioma::t(QString::fromUtf16(s.rotulo)));
        // Numbered by position from 0, so the four buttons are `sinapse-sugestao-0` to
        // `sinapse-sugestao-3`; reordering the list moves the names to other suggestions.
        b->setObjectName(u"sinapse-sugestao-"_s + QString::number(i++));
        b->setIconSize({18, 18});
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(u"QPushButton { text-align: left; padding: 10px 14px; border: 1px solid %1; "
                         u"border-radius: 10px; background: transparent; color: %2; }"
                         u"QPushButton:hover { background: %3; }"_s.arg(
                             tema::css(c.contornoVariante), tema::css(c.naSuperficie),
                             tema::css(componentes::comAlfa(c.primaria, 0.08))));
        const QString prompt = QString::fromUtf16(s.prompt);
        // The callback and the prompt are captured by value, since the constructor's parameters
        // are gone by the time of a click. The text looked up includes its final blank, so a
        // translation must be keyed with it and carry its own.
        connect(b, &QPushButton::clicked, this, [iniciar, prompt] {
            if (iniciar) iniciar(idioma::t(prompt));
        });
        coluna->addWidget(b);
    }
}
