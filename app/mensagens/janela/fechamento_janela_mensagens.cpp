#include "mensagens/janela/fechamento_janela_mensagens.h"

#include "core/base/erros.h"

#include <QEvent>
#include <QKeySequence>
#include <QPromise>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

FechamentoJanelaMensagens::FechamentoJanelaMensagens(Acao acao, QObject* pai)
    : QObject(pai), _acao(std::move(acao)) {}

FechamentoJanelaMensagens::~FechamentoJanelaMensagens() {
    soltar();
}

void FechamentoJanelaMensagens::proteger(QWindow* janela) {
    if (_instalado || _pendente) return;
    // Without a native window there is nothing to hold back: the start must not show a
    // window that would close on its own.
    if (!janela) throw ErroDeEstado(u"janela_mensagens_sem_janela"_qs);
    _instalado = true;
    _impedindo = true;
    _janela = janela;
    janela->installEventFilter(this);
}

void FechamentoJanelaMensagens::soltar() {
    _instalado = false;
}

bool FechamentoJanelaMensagens::eventFilter(QObject* alvo, QEvent* evento) {
    // The prevention outlives the registration: once the guard is released, a close
    // request is still held back, it just no longer reaches the guard.
    if (alvo == _janela && evento->type() == QEvent::Close && _impedindo) {
        evento->ignore();
        if (_instalado) encerrar();
        return true;
    }
    return QObject::eventFilter(alvo, evento);
}

QFuture<void> FechamentoJanelaMensagens::encerrar() {
    if (_pendente) return *_pendente;
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    _pendente = promessa->future();
    soltar();
    // After the current event: a request made from a listener or a key handler returns first.
    QTimer::singleShot(0, this, [this, promessa] {
        [](Acao acao, std::shared_ptr<QPromise<void>> p) -> QCoro::Task<> {
            try {
                if (acao) co_await acao();
            } catch (...) {
                p->setException(std::current_exception());
            }
            p->finish();
        }(_acao, promessa);
    });
    return *_pendente;
}

QWidget* FechamentoJanelaMensagens::comAtalhos(QWidget* raiz) {
    auto* atalho = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), raiz);
    atalho->setContext(Qt::WindowShortcut);
    connect(atalho, &QShortcut::activated, this, [this] { encerrar(); });
    return raiz;
}
