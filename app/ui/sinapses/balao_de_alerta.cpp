#include "ui/sinapses/balao_de_alerta.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "sinapses/alertas.h"
#include "sinapses/sinapses_estado.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BalaoDeAlertaDaSinapse::BalaoDeAlertaDaSinapse(QString sinapseId, ServicosDaPersonalizacao servicos,
                                               QWidget* pai)
    : QWidget(pai), _sinapseId(std::move(sinapseId)), _servicos(std::move(servicos)) {
    setObjectName(u"sinapse-balao-"_s + _sinapseId);
    setCursor(Qt::PointingHandCursor);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(12, 9, 12, 9);
    _texto = new QLabel;
    _texto->setTextFormat(Qt::PlainText);
    _texto->setWordWrap(true);
    _texto->setAlignment(Qt::AlignCenter);
    coluna->addWidget(_texto);
    setMaximumWidth(kLarguraMaxima);
    connect(&_servicos.alertas, &AlertasDaSinapse::mudou, this, [this] { _montar(); });
    connect(&_servicos.presenca, &PresencaDasSinapses::mudou, this, [this] { _montar(); });
    connect(&_servicos.estado.avisos(), &AvisosDasSinapses::mudou, this, [this] { _montar(); });
    _montar();
}

QString BalaoDeAlertaDaSinapse::texto() const {
    return _alerta ? _texto->text() : QString();
}

void BalaoDeAlertaDaSinapse::_montar() {
    const SinapsesEstado& estado = _servicos.estado;
    const QString conta = estado._conta();
    const std::optional<Zerudad> sinapse = estado.porId(_sinapseId);
    _alerta.reset();
    if (!conta.isEmpty() && estado.preferenciasAtuais().modoMascote != u"desligado" &&
        _servicos.presenca.ler(conta, _sinapseId).baloesDeAlerta && sinapse && sinapse->estado != u"pausada")
        _alerta = _servicos.alertas.atual(conta, _sinapseId);
    if (!_alerta) {
        setFixedHeight(0);
        setVisible(false);
        return;
    }
    const tema::Cores& c = tema::atual().cores();
    _texto->setText(alertas::textoDoBalaoDaSinapse(_alerta->tipo, Idioma::codigo()));
    _texto->setStyleSheet(componentes::estiloDeTextoSimples(12, c.naContainerSecundario, true));
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setVisible(true);
    setEnabled(!_ocupado);
    update();
}

void BalaoDeAlertaDaSinapse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tema::atual().cores().containerSecundario);
    p.drawRoundedRect(rect(), 14, 14);
}

void BalaoDeAlertaDaSinapse::mouseReleaseEvent(QMouseEvent* evento) {
    if (evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        assincrono::soltar(tocar(), u"[sinapses] balão: "_s);
}

QCoro::Task<> BalaoDeAlertaDaSinapse::tocar() {
    if (_ocupado || !_alerta) co_return;
    const AlertaDaSinapse alerta = *_alerta;
    _ocupado = true;
    _montar();
    QPointer<BalaoDeAlertaDaSinapse> eu(this);
    // Copies: the balloon may go while the delivery runs.
    AlertasDaSinapse& alertas = _servicos.alertas;
    const std::function<void(QString)> abrir = _servicos.abrirSinapse;
    try {
        const bool entregue = co_await alertas_chat::entregarAlertaDaSinapseSemContexto(
            alertas, alerta,
            [abrir](QString id) {
                if (abrir) abrir(std::move(id));
            },
            [eu] { return !eu.isNull() && eu->isVisible(); });
        // A balloon gone meanwhile dismisses nothing.
        if (entregue && eu) alertas.dispensar(alerta);
    } catch (...) {
        // The alert stays; the balloon takes taps again.
    }
    if (!eu) co_return;
    _ocupado = false;
    _montar();
}
