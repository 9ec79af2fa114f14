#include "ui/mensagem/acoes_mensagem_pessoal.h"

#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/mensagem/message_view.h"
#include "ui/navegacao/largura.h"
#include "ui/navegacao/menu_com_secoes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using namespace Qt::StringLiterals;

namespace acoes_mensagem_pessoal {

namespace {

// A dialog with a title, an optional note, a multi-line field and Cancel / confirm.
QCoro::Task<std::optional<QString>> pedirTextoLongo(QWidget* contexto, QString titulo, QString nota,
                                                    QString inicial, QString rotuloOk) {
    std::function<QWidget*(largura::Painel&)> construir = [=](largura::Painel& painel) {
        auto* caixa = new QWidget;
        caixa->setObjectName(u"dialogo-da-mensagem"_s);
        auto* coluna = new QVBoxLayout(caixa);
        coluna->setContentsMargins(tema::espaco::gg, tema::espaco::gg, tema::espaco::gg, tema::espaco::g);
        coluna->setSpacing(tema::espaco::m);
        auto* t = componentes::rotulo(titulo, "tituloDeDialogo");
        t->setTextFormat(Qt::PlainText);
        t->setObjectName(u"titulo"_s);
        coluna->addWidget(t);
        if (!nota.isEmpty()) {
            auto* n = componentes::rotulo(nota, "secundario");
            n->setObjectName(u"nota"_s);
            n->setWordWrap(true);
            coluna->addWidget(n);
        }
        auto* campo = new QPlainTextEdit(inicial);
        campo->setObjectName(u"campo"_s);
        campo->setMinimumHeight(160);
        campo->moveCursor(QTextCursor::End);
        coluna->addWidget(campo, 1);
        auto* linha = new QHBoxLayout;
        linha->setSpacing(tema::espaco::p);
        linha->addStretch();
        QPointer<largura::Painel> p(&painel);
        auto* cancelar = componentes::botao(idioma::t(u"Cancelar"_s));
        cancelar->setObjectName(u"cancelar"_s);
        QObject::connect(cancelar, &QPushButton::clicked, cancelar, [p] {
            if (p) p->fechar();
        });
        auto* ok = componentes::botao(rotuloOk, "preenchido");
        ok->setObjectName(u"ok"_s);
        QObject::connect(ok, &QPushButton::clicked, ok, [p, campo] {
            if (p) p->fechar(QVariant(campo->toPlainText()));
        });
        linha->addWidget(cancelar);
        linha->addWidget(ok);
        coluna->addLayout(linha);
        QTimer::singleShot(0, campo, [campo] { campo->setFocus(); });
        return caixa;
    };
    largura::OpcoesDoPainel opcoes;
    opcoes.largura = 560;
    opcoes.altura = 480;
    const std::optional<QVariant> r =
        co_await largura::abrirPainel(contexto, std::move(construir), std::move(opcoes));
    if (!r) co_return std::nullopt;
    co_return r->toString();
}

} // namespace

QString citacaoDaMensagem(const Message& mensagem) {
    const QString publico = contexto_interno::textoPublicoDoModelo(mensagem.text());
    QStringList linhas = publico.split(u'\n');
    for (QString& l : linhas)
        l.prepend(u"> "_s);
    return linhas.join(u'\n') + u"\n\n"_s;
}

QCoro::Task<std::optional<QString>> pedirEdicaoDaMensagem(QWidget* contexto, Message mensagem) {
    auto dialogo = pedirTextoLongo(contexto, idioma::t(u"Editar mensagem"_s), QString(), mensagem.text(),
                                   idioma::t(u"Salvar e reenviar"_s));
    co_return co_await std::move(dialogo);
}

QCoro::Task<std::optional<QString>> prepararTarefaDaMensagem(QWidget* contexto, Message mensagem) {
    auto dialogo =
        pedirTextoLongo(contexto, idioma::t(u"Criar tarefa"_s),
                        idioma::t(u"Revise a tarefa. Ela será preparada no compositor para você enviar."_s),
                        contexto_interno::textoPublicoDoModelo(mensagem.text()), idioma::t(u"Preparar"_s));
    co_return co_await std::move(dialogo);
}

namespace {
// The items a message's menu offers (see gcc12.h on building them outside the coroutine).
QList<SecaoDoMenu> secoesDoMenu(const Message& mensagem, bool deUsuario) {
    QList<ItemDoMenu> itens;
    itens << ItemDoMenu{idioma::t(u"Citar"_s), u"conversa"_s, QString::fromLatin1(message_view::acaoCitar)};
    itens << ItemDoMenu{idioma::t(u"Criar tarefa"_s), u"check"_s,
                        QString::fromLatin1(message_view::acaoCriarTarefa)};
    if (deUsuario && mensagem.status != QLatin1StringView(models::statusNaFila))
        itens << ItemDoMenu{idioma::t(u"Editar e reenviar"_s), u"editar"_s,
                            QString::fromLatin1(message_view::acaoEditar)};
    itens << ItemDoMenu{idioma::t(u"Apagar"_s), u"lixeira"_s, QString::fromLatin1(message_view::acaoApagar),
                        true};
    return {SecaoDoMenu{std::nullopt, itens}};
}
} // namespace

QCoro::Task<std::optional<QString>> menuDaMensagem(QWidget* contexto, QPoint global, Message mensagem,
                                                   bool deUsuario) {
    QList<SecaoDoMenu> secoes = secoesDoMenu(mensagem, deUsuario);
    auto menu = menuComSecoes(contexto, global, std::move(secoes));
    const std::optional<QVariant> escolha = co_await std::move(menu);
    if (!escolha) co_return std::nullopt;
    co_return escolha->toString();
}

} // namespace acoes_mensagem_pessoal

namespace {
std::unique_ptr<RevisaoDasMensagensFixadas> g_revisao;
}

RevisaoDasMensagensFixadas& RevisaoDasMensagensFixadas::instance() {
    if (!g_revisao) g_revisao.reset(new RevisaoDasMensagensFixadas());
    return *g_revisao;
}

void RevisaoDasMensagensFixadas::reiniciarParaTeste() {
    g_revisao.reset();
}

void RevisaoDasMensagensFixadas::subir() {
    ++_valor;
    Q_EMIT mudou();
}
