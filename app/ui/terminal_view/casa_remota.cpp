#include "ui/terminal_view/casa_remota.h"

#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QCoro/QCoroSignal>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace terminal_view {

PerguntaAoServidor::PerguntaAoServidor(const Servidor& s, const QString& nome, const QString& titulo,
                                       const QString& texto, const QString& recusa, QWidget* pai)
    : QDialog(pai) {
    setObjectName(nome);
    const QString onde = s.usuario + u'@' + s.host + u':' + QString::number(s.porta);
    const auto botoes = componentes::montarConfirmacao(this, titulo, texto.arg(onde), tema::atual().cores().primaria,
                                                       recusa, idioma::t(u"Permitir"_s), "preenchido");
    _recusar = botoes.recusar;
    _permitir = botoes.aceitar;
}

ConfirmacaoDaCasaRemota::ConfirmacaoDaCasaRemota(const Servidor& s, QWidget* pai)
    : PerguntaAoServidor(
          s, u"casa-remota"_s, idioma::t(u"Guardar arquivos do Lumora neste servidor?"_s),
          idioma::t(u"O Lumora quer criar a pasta ~/.lumora em %1 e anotar cada conexão em "
                    u"~/.lumora/logs/conexoes.log, com a data e o nome deste computador. Nada é gravado lá sem a sua "
                    u"permissão."_s),
          idioma::t(u"Não gravar"_s), pai) {}

ConfirmacaoDoArquivoRemoto::ConfirmacaoDoArquivoRemoto(const Servidor& s, QWidget* pai)
    : PerguntaAoServidor(
          s, u"arquivo-remoto"_s, idioma::t(u"Guardar as conversas neste servidor?"_s),
          idioma::t(u"O Lumora pode anotar cada pergunta e resposta das conversas que trabalham em %1 em "
                    u"~/.lumora/chats, num arquivo que só o seu usuário de lá lê. Senhas e chaves reconhecidas são "
                    u"ocultadas antes. Nada é gravado lá sem a sua permissão."_s),
          idioma::t(u"Não guardar"_s), pai) {}

namespace {

template <typename Pergunta>
QCoro::Task<bool> perguntar(QPointer<QWidget> janela, Servidor servidor) {
    if (!janela) co_return false;
    // Deleted only once its answer is read: deleted on close, it would take the answer with it.
    QPointer<Pergunta> dialogo = new Pergunta(servidor, janela->window());
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (dialogo) dialogo->deleteLater();
    co_return resultado == QDialog::Accepted;
}

} // namespace

QCoro::Task<bool> permitirCasaRemota(QPointer<QWidget> janela, Servidor servidor) {
    return perguntar<ConfirmacaoDaCasaRemota>(std::move(janela), std::move(servidor));
}

QCoro::Task<bool> permitirArquivoRemoto(QPointer<QWidget> janela, Servidor servidor) {
    return perguntar<ConfirmacaoDoArquivoRemoto>(std::move(janela), std::move(servidor));
}

} // namespace terminal_view
