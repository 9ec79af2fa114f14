#include "ui/sinapses/painel_da_sinapse.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "sinapses/personagem_da_sinapse.h"
#include "sinapses/sinapses_estado.h"
#include "sinapses/textos.h"
#include "sinapses/vigia_do_humor.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/sinapses/dialogo_analise_pc.h"
#include "ui/sinapses/mascote_da_sinapse.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The large avatar: the figure in a soft circle of the companion's colour.
class AvatarDoPainel : public QWidget {
public:
    explicit AvatarDoPainel(const Zerudad& sinapse) : _cor(aparencia::corDaAparencia(sinapse.aparencia)) {
        setFixedSize(116, 116);
        auto* figura = new MascoteDaSinapse(sinapse.aparencia, HumorDaSinapse::neutro, 100, this);
        figura->move(8, 8);
        figura->seguir(VigiaDoHumor::compartilhado(sinapse));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(rect().center(), width() / 2.0);
        g.setColorAt(0, componentes::comAlfa(_cor, 0.28));
        g.setColorAt(1, componentes::comAlfa(_cor, 0.04));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(rect());
    }

private:
    QColor _cor;
};

} // namespace

namespace sinapse_page {

PainelDaSinapse::PainelDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QWidget(pai), _sinapseId(std::move(sinapseId)), _servicos(servicos) {
    setObjectName(u"sinapse-painel"_s);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(16, 16, 16, 16);
    _coluna->setSpacing(0);
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { _montar(); });
    _montar();
}

void PainelDaSinapse::_montar() {
    while (QLayoutItem* item = _coluna->takeAt(0)) {
        if (QWidget* w = item->widget()) componentes::tirarDaTela(w);
        delete item;
    }
    const std::optional<Zerudad> sinapse = _servicos.estado.porId(_sinapseId);
    // An unknown companion (deleted, another account) leaves the panel empty.
    if (!sinapse) return;
    const tema::Cores& c = tema::atual().cores();
    _coluna->addWidget(new AvatarDoPainel(*sinapse), 0, Qt::AlignHCenter);
    _coluna->addSpacing(8);
    // The name is the companion's own: plain text, never translated.
    QLabel* nome = componentes::textoSimples(sinapse->nome.trimmed().isEmpty() ? sinapse->id : sinapse->nome,
                                             22, c.naSuperficie, true);
    nome->setObjectName(u"sinapse-painel-nome"_s);
    nome->setAlignment(Qt::AlignHCenter);
    nome->setWordWrap(true);
    _coluna->addWidget(nome);
    _coluna->addSpacing(8);
    QLabel* estado = componentes::textoSimples(
        sinapse->estado == u"pausada" ? idioma::t(u"Pausada"_s) : textos::ativaHa(sinapse->ativaDesde), 13,
        c.naSuperficieVariante);
    estado->setObjectName(u"sinapse-painel-estado"_s);
    estado->setAlignment(Qt::AlignHCenter);
    _coluna->addWidget(estado);
    _coluna->addSpacing(16);
    QPushButton* personalizar = componentes::botao(idioma::t(u"Personalizar"_s));
    personalizar->setObjectName(u"sinapse-personalizar-abrir"_s);
    const Zerudad s = *sinapse;
    connect(personalizar, &QPushButton::clicked, this, [this, s] {
        assincrono::soltar(personalizar::personalizarSinapse(this, s, _servicos), u"[sinapses] "_s);
    });
    _coluna->addWidget(personalizar, 0, Qt::AlignLeft);
    _montarAnalise(s);
    _coluna->addStretch();
}

// "Analisar meu computador": the person chooses the scope and confirms the exact text sent.
void PainelDaSinapse::_montarAnalise(const Zerudad& sinapse) {
    const tema::Cores& c = tema::atual().cores();
    _coluna->addSpacing(20);
    _coluna->addWidget(
        componentes::textoSimples(idioma::t(u"Analisar meu computador"_s), 15, c.naSuperficie, true));
    _coluna->addSpacing(8);
    QPushButton* analisar = componentes::botao(idioma::t(u"Escolher escopo"_s));
    analisar->setObjectName(u"sinapse-analisar-pc"_s);
    analisar->setIcon(recursos::iconeDaInterface(u"buscar"_s, c.primaria));
    const QString id = sinapse.id;
    connect(analisar, &QPushButton::clicked, this, [this, id] {
        assincrono::soltar(analisarComputador(this, id, _servicos.estado), u"[sinapses] análise: "_s);
    });
    _coluna->addWidget(analisar, 0, Qt::AlignLeft);
}

DetalhesDaSinapse::DetalhesDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos, QWidget* pai)
    : QToolButton(pai), _sinapseId(std::move(sinapseId)), _servicos(servicos) {
    setObjectName(u"sinapse-detalhes"_s);
    setToolTip(idioma::t(u"Detalhes da Zerudad"_s));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, [this] { abrirPainel(); });
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { _montar(); });
    _montar();
}

void DetalhesDaSinapse::_montar() {
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        componentes::tirarDaTela(w);
    const std::optional<Zerudad> sinapse = _servicos.estado.porId(_sinapseId);
    if (!sinapse) {
        setFixedSize(0, 0);
        setVisible(false);
        return;
    }
    setVisible(true);
    setFixedSize(36, 36);
    if (_servicos.estado.preferenciasAtuais().modoMascote == u"desligado") {
        setIcon(recursos::iconeDaInterface(u"brilhos"_s, tema::atual().cores().naSuperficieVariante));
        setIconSize({20, 20});
        return;
    }
    setIcon({});
    auto* figura = new MascoteDaSinapse(sinapse->aparencia, HumorDaSinapse::neutro, 28, this);
    figura->setAttribute(Qt::WA_TransparentForMouseEvents);
    figura->move(4, 4);
    figura->show();
    figura->seguir(VigiaDoHumor::compartilhado(*sinapse));
}

QDialog* DetalhesDaSinapse::abrirPainel() {
    auto* dialogo = new QDialog(window());
    dialogo->setObjectName(u"sinapse-painel-flutuante"_s);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->setWindowTitle(idioma::t(u"Detalhes da Zerudad"_s));
    dialogo->setStyleSheet(u"QDialog#sinapse-painel-flutuante { background: %1; }"_s.arg(
        tema::css(tema::atual().cores().dialogo)));
    auto* fora = new QVBoxLayout(dialogo);
    fora->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(new PainelDaSinapse(_sinapseId, _servicos));
    fora->addWidget(area);
    const QSize janela = window()->size();
    dialogo->resize(std::min(620, std::max(360, janela.width() - 40)),
                    std::min(760, std::max(420, janela.height() - 40)));
    dialogo->open();
    return dialogo;
}

} // namespace sinapse_page
