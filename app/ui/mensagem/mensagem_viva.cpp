/*
 * Keeps a bounded register of the rows built last and lets each row hold back content while it is
 * out of view. A row's construir touches the register; once more than 40 identities are listed,
 * one sweep is queued, drops the oldest and calls their callbacks, which the rows pass on as
 * desejoMudou. Content held back in _pendente goes through construir again after voltouAMedir,
 * once the current event is done.
 */
#include "ui/mensagem/mensagem_viva.h"

#include <QMetaObject>
#include <algorithm>
#include <memory>

void depoisDoQuadro(QObject* contexto, std::function<void()> fn) {
    // A queued call runs after the events already posted, paint and layout requests
    // included, so it follows the frame being built.
    QMetaObject::invokeMethod(
        contexto, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

MemoriaDaConversa::MemoriaDaConversa() = default;

void MemoriaDaConversa::tocar(const QString& identidade, std::function<void()> aviso) {
    _avisos.insert(identidade, std::move(aviso));
    _ordem.removeOne(identidade);
    // Taking the identity out first leaves it one place in the order: with 40 rows listed,
    // building one of them again moves it to the end, the size stays 40 and no sweep is queued.
    _ordem.append(identidade);
    _vivas.insert(identidade);
    if (_ordem.size() > limite) _agendarVarredura();
}

void MemoriaDaConversa::esquecer(const QString& identidade) {
    _ordem.removeOne(identidade);
    _vivas.remove(identidade);
    _avisos.remove(identidade);
}

void MemoriaDaConversa::_agendarVarredura() {
    if (_varreduraAgendada) return;
    _varreduraAgendada = true;
    depoisDoQuadro(&_guarda, [this] { _varrer(); });
}

void MemoriaDaConversa::_varrer() {
    _varreduraAgendada = false;
    while (_ordem.size() > limite) {
        const QString primeira = _ordem.takeFirst();
        _vivas.remove(primeira);
        // Taken out of the table before it runs, so one touch leads to one call at most, and the
        // callback may itself touch or forget identities: the loop holds no iterator and reads the
        // size again.
        const std::function<void()> aviso = _avisos.take(primeira);
        if (aviso) aviso();
    }
}

// ---- The row

MensagemViva::MensagemViva(const QString& idDaLinha, QWidget* filho, QWidget* pai,
                           std::function<MemoriaDaConversa&()> memoria)
    : QWidget(pai), _id(idDaLinha), _filho(filho), _memoria(std::move(memoria)) {
    // Draws nothing of its own: a row that grows paints only what comes into view.
    setAttribute(Qt::WA_StaticContents);
    // Shown with the row, as a layout would, unless the caller hid it.
    const bool escondido = filho->isHidden() && filho->testAttribute(Qt::WA_WState_ExplicitShowHide);
    filho->setParent(this);
    filho->move(0, 0);
    if (!escondido) filho->show();
}

QSize MensagemViva::sizeHint() const {
    return _filho->sizeHint().expandedTo(_filho->minimumSize()).boundedTo(_filho->maximumSize());
}

QSize MensagemViva::minimumSizeHint() const {
    return _filho->minimumSizeHint();
}

bool MensagemViva::hasHeightForWidth() const {
    return _filho->hasHeightForWidth();
}

int MensagemViva::heightForWidth(int largura) const {
    if (!_filho->hasHeightForWidth()) return sizeHint().height();
    return std::clamp(_filho->heightForWidth(largura), _filho->minimumHeight(), _filho->maximumHeight());
}

void MensagemViva::resizeEvent(QResizeEvent* evento) {
    QWidget::resizeEvent(evento);
    _filho->setGeometry(rect());
}

MensagemViva::~MensagemViva() {
    descartar();
}

void MensagemViva::descartar() {
    // The destructor comes here again after the list has discarded the row. Without this return,
    // that late call would remove the entry of a newer row already built under the same identity.
    if (_descartada) return;
    _descartada = true;
    _memoria().esquecer(_id);
}

bool MensagemViva::querFicarViva() const {
    return !_descartada && _memoria().estaViva(_id);
}

void MensagemViva::construir(const QString& versao, std::function<void()> aplicar) {
    if (!_descartada) {
        QPointer<MensagemViva> eu = this;
        _memoria().tocar(_id, [eu] {
            if (eu) Q_EMIT eu->desejoMudou();
        });
    }
    if (_mostrado && *_mostrado != versao && _foraDaTela) {
        // Out of view: the newest content waits for the row's return.
        _esperandoMedida = true;
        _versaoPendente = versao;
        _pendente = std::move(aplicar);
        return;
    }
    _esperandoMedida = false;
    _pendente = nullptr;
    // Content that was waiting is already dropped here: with A shown and B waiting, a build that
    // brings A again clears B and runs nothing.
    if (_mostrado && *_mostrado == versao) return;
    _mostrado = versao;
    if (aplicar) aplicar();
}

void MensagemViva::voltouAMedir() {
    if (!_esperandoMedida) return;
    _esperandoMedida = false;
    QPointer<MensagemViva> eu = this;
    depoisDoQuadro(this, [eu] {
        if (!eu || !eu->_pendente) return;
        std::function<void()> aplicar = std::move(eu->_pendente);
        eu->_pendente = nullptr;
        eu->construir(eu->_versaoPendente, std::move(aplicar));
    });
}
