/*
 * Builds a modal question with one button per option and wraps it in a coroutine that waits for
 * its end. An option click and a sent free answer both go through responder, which stores the text
 * before it accepts; the decline button, the time limit and a cancellation call reject, which
 * stores nothing. The coroutine waits on one end signal, completed when the dialog finishes or is
 * destroyed, and reads the answer only from a dialog that still exists.
 */
#include "ui/chat/pergunta_pessoa_dialogo.h"

#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DialogoDePergunta::DialogoDePergunta(const PerguntaParaPessoa& pergunta, QWidget* pai) : QDialog(pai) {
    setObjectName(u"pergunta"_s);
    setModal(true);
    const QString titulo = idioma::t(u"A IA quer sua opinião"_s);
    setWindowTitle(titulo);
    setMinimumWidth(420);

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
    coluna->setSpacing(tema::espaco::m);

    auto* rotuloTitulo = componentes::rotulo(titulo, "tituloDeDialogo");
    rotuloTitulo->setObjectName(u"titulo"_s);
    coluna->addWidget(rotuloTitulo);

    // The model's own words, shown as written.
    auto* texto = componentes::rotulo(pergunta.pergunta);
    texto->setObjectName(u"texto"_s);
    texto->setWordWrap(true);
    // Tags in the model's text stay visible characters instead of being rendered as rich text.
    texto->setTextFormat(Qt::PlainText);
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    coluna->addWidget(texto);

    for (int i = 0; i < pergunta.opcoes.size(); ++i) {
        const QString opcao = pergunta.opcoes[i];
        // Every option looks alike: none is chosen before the person picks.
        auto* b = componentes::botao(opcao, "contorno");
        b->setObjectName(u"opcao-"_s + QString::number(i));
        // Push buttons in a QDialog are auto-default; without this, Enter in the free answer field
        // could click an option.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, opcao] { responder(opcao); });
        coluna->addWidget(b);
        _opcoes << b;
    }

    if (pergunta.permitirOutra) {
        auto* rotuloOutra = componentes::rotulo(idioma::t(u"Outra"_s), "secundario");
        rotuloOutra->setObjectName(u"rotuloOutra"_s);
        coluna->addWidget(rotuloOutra);
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        _outra = new QLineEdit;
        _outra->setObjectName(u"outra"_s);
        _outra->setPlaceholderText(idioma::t(u"Escreva sua resposta"_s));
        linha->addWidget(_outra, 1);
        _enviar = componentes::botao(idioma::t(u"Enviar resposta"_s), "preenchido");
        _enviar->setObjectName(u"enviar"_s);
        _enviar->setEnabled(false);
        linha->addWidget(_enviar);
        coluna->addLayout(linha);
        connect(_outra, &QLineEdit::textChanged, this,
                [this](const QString& t) { _enviar->setEnabled(!t.trimmed().isEmpty()); });
        // Return arrives here even while the send button is disabled, so blank text is tested
        // again. An entry of "  sim  " answers "sim".
        auto enviar = [this] {
            if (!_outra->text().trimmed().isEmpty()) responder(_outra->text().trimmed());
        };
        connect(_enviar, &QPushButton::clicked, this, enviar);
        connect(_outra, &QLineEdit::returnPressed, this, enviar);
    }

    auto* nota = componentes::rotulo(
        idioma::t(u"Sem resposta, a IA segue pela opção mais segura e conta qual escolheu."_s), "secundario");
    nota->setObjectName(u"nota"_s);
    nota->setWordWrap(true);
    coluna->addWidget(nota);

    auto* rodape = new QHBoxLayout;
    rodape->addStretch();
    _deixar = componentes::botao(idioma::t(u"Deixar a IA decidir"_s));
    _deixar->setObjectName(u"deixar"_s);
    _deixar->setAutoDefault(false);
    rodape->addWidget(_deixar);
    coluna->addLayout(rodape);
    connect(_deixar, &QPushButton::clicked, this, &QDialog::reject);
    // The first focus goes to typing, or to letting the AI decide, never to an option.
    if (_outra)
        _outra->setFocus();
    else
        _deixar->setFocus();

    // The question's time runs on the system clock; at its end nobody answered.
    auto* prazo = new relogio::Temporizador(this);
    // Running out of time ends like a decline: no answer is stored.
    connect(prazo, &relogio::Temporizador::disparou, this, &QDialog::reject);
    prazo->iniciar(pergunta.tempoLimiteMs);
}

// The answer is set first because accept emits finished, after which the waiting coroutine reads
// it.
void DialogoDePergunta::responder(const QString& texto) {
    _resposta = texto;
    accept();
}

namespace pergunta_pessoa_dialogo {

QCoro::Task<std::optional<QString>> pedirRespostaDaPessoa(QWidget* pai, PerguntaParaPessoa pergunta) {
    const auto cancelamento = pergunta.cancelamento;
    // A question cancelled before it is shown opens no dialog.
    if (cancelamento && cancelamento->completado()) co_return std::nullopt;
    QPointer<DialogoDePergunta> dialogo = new DialogoDePergunta(pergunta, pai);
    if (cancelamento)
        QObject::connect(cancelamento.get(), &SinalDeFim::completou, dialogo.data(), [dialogo] {
            if (dialogo) dialogo->reject();
        });
    auto fechou = std::make_shared<SinalDeFim>();
    QObject::connect(dialogo.data(), &QDialog::finished, fechou.get(), &SinalDeFim::completar);
    // If the parent window is deleted, the dialog goes with it without emitting finished; lacking
    // this second source, the wait would not end.
    QObject::connect(dialogo.data(), &QObject::destroyed, fechou.get(), &SinalDeFim::completar);
    dialogo->open();
    co_await fechou->aguardar();
    std::optional<QString> resposta;
    // A cancellation wins over an answer already given. After a destruction the QPointer is null
    // and the result stays empty.
    if (dialogo && !(cancelamento && cancelamento->completado())) resposta = dialogo->resposta();
    // The coroutine may resume inside the dialog's own signal, so the deletion is left to the
    // event loop.
    if (dialogo) dialogo->deleteLater();
    co_return resposta;
}

} // namespace pergunta_pessoa_dialogo
