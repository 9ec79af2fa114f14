/*
 * Ties the life of a session widget to a captured account pair. Construction, both notifier
 * signals and every show event lead to verConta, which compares a fresh pair from the source with
 * the captured one. The first mismatch clears _ativa, deletes the session and puts a notice in the
 * same layout; nothing sets _ativa again, so returning to the first account does not bring the
 * session back.
 */
#include "ui/terminal_view/sessao_ssh_da_conta.h"

#include "core/app_state/conta/sessao_da_conta.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace terminal_view {

ParDaConta parDaConta(const SessaoDaConta& sessao, const Store& s) {
    ParDaConta par;
    if (sessao.contaConectada()) par.conta = sessao.idDaConta();
    // A pair captured before the preferences load holds an empty contaLocal, so a non-empty value
    // loaded later counts as an account change.
    par.contaLocal = s.preferenciasCarregadas() ? s.contaLocal() : QString();
    return par;
}

SessaoSshDaConta::SessaoSshDaConta(SessaoDaConta& notificador, std::function<ParDaConta()> fonte,
                                   ParDaConta capturada, QWidget* sessao, QWidget* pai)
    : QWidget(pai), _fonte(std::move(fonte)), _capturada(std::move(capturada)), _sessao(sessao) {
    setObjectName(u"sessao-ssh-da-conta"_s);
    // A page: it takes the height it is given (a panel keeps a content that does not to its hint).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    if (_sessao) coluna->addWidget(_sessao, 1);
    connect(&notificador, &SessaoDaConta::mudou, this, &SessaoSshDaConta::verConta);
    connect(&notificador, &SessaoDaConta::donoMudou, this, &SessaoSshDaConta::verConta);
    // An account that already differs shows the notice at once.
    verConta();
}

void SessaoSshDaConta::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    verConta();
}

void SessaoSshDaConta::verConta() {
    if (!_ativa) return;
    // Without a source nothing can confirm the account, so that counts as a change too.
    if (_fonte && _fonte() == _capturada) return;
    // Cleared before the session is destroyed, so a notification arriving during its destructor
    // returns early and cannot build a second notice.
    _ativa = false;
    _mostrarAviso();
}

void SessaoSshDaConta::_mostrarAviso() {
    // The session leaves the tree now: a terminal of one account is never shown, or typed
    // into, under another.
    if (QWidget* s = _sessao.data()) {
        // Emptied first, so sessao() already answers null while the destructor runs. The delete is
        // immediate, so verConta must not be reached from the session's own code.
        _sessao = nullptr;
        layout()->removeWidget(s);
        delete s;
    }
    const tema::Cores& c = tema::atual().cores();
    auto* aviso = new QWidget;
    aviso->setObjectName(u"conta-mudou"_s);
    aviso->setAttribute(Qt::WA_StyledBackground);
    aviso->setStyleSheet(u"#conta-mudou { background: %1; }"_s.arg(tema::css(c.fundo)));
    auto* v = new QVBoxLayout(aviso);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(componentes::barraDePagina(nullptr, idioma::t(u"Conexões"_s)));
    // This stretch and the equal one after the button centre the message vertically.
    v->addStretch(1);
    auto* texto = componentes::textoSimples(idioma::t(u"A conta mudou durante a conexão. Conecte novamente."_s),
                                            tema::Papel::corpoGrande, c.naSuperficie);
    texto->setObjectName(u"texto"_s);
    texto->setAlignment(Qt::AlignCenter);
    texto->setWordWrap(true);
    texto->setContentsMargins(tema::espaco::gg, 0, tema::espaco::gg, 0);
    v->addWidget(texto);
    v->addSpacing(tema::espaco::g);
    _voltar = componentes::botao(idioma::t(u"Voltar"_s), "preenchido");
    _voltar->setObjectName(u"voltar"_s);
    connect(_voltar, &QPushButton::clicked, this, &SessaoSshDaConta::voltar);
    v->addWidget(_voltar, 0, Qt::AlignHCenter);
    v->addStretch(1);
    // The notice has no parent until this call, which hands it to this widget.
    layout()->addWidget(aviso);
}

} // namespace terminal_view
