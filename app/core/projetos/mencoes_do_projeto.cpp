#include "core/projetos/mencoes_do_projeto.h"

#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/ferramentas/leitor_referencias_local.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/inteligencia_projeto.h"
#include "core/terminal/canal_sftp.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace MencoesDoProjeto {

QCoro::Task<std::optional<MapaDoProjeto>> mapear(Projeto projeto, QString) {
    if (projeto.remoto() || projeto.naRede()) throw json::ErroDeFormato("project_disconnected");
    // A local project's mentions come from its index: files with their symbol lines.
    co_return co_await InteligenciaProjeto::instance().mapear(std::move(projeto));
}

std::shared_ptr<ClienteSsh> _clienteDoProjeto(const Projeto& projeto, const QString& conversaId) {
    // The conversation's own terminal, made by nobody here, connected to the project's server.
    const std::shared_ptr<Terminal> t = Terminais::instance().porId(conversaId);
    if (!t || !t->conectado() || !t->clienteSsh()) return nullptr;
    if (t->host != projeto.host || t->usuario != projeto.usuario || t->porta != projeto.porta) return nullptr;
    return t->clienteSsh();
}

QCoro::Task<QString> ler(Projeto projeto, QString conversaId, QString caminho) {
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (!BuscaDeMencoes::caminhoPublicavel(caminho) || unidade.match(caminho).hasMatch())
        throw json::ErroDeFormato("reference_blocked");
    if (!projeto.remoto() && !projeto.naRede()) {
        const LeitorLocalDeReferencias leitor = co_await LeitorLocalDeReferencias::abrir(projeto.caminho);
        co_return co_await leitor.ler(caminho);
    }
    // Network folders are read through the paired device, which has no reference read yet.
    if (projeto.naRede()) throw json::ErroDeFormato("project_disconnected");
    const std::shared_ptr<ClienteSsh> cliente = _clienteDoProjeto(projeto, conversaId);
    if (!cliente) throw json::ErroDeFormato("project_disconnected");
    const qint64 inicio = relogio::agoraMs();
    const QString pasta = projeto.caminho;
    const QString juntado = QDir::cleanPath(pasta + u'/' + caminho);
    co_await Permissoes::instance().exigir(Zona{}, Capacidade::arquivos, juntado);
    const qint64 resta = kPrazoMs - (relogio::agoraMs() - inicio);
    if (resta <= 0) throw std::runtime_error("reference_timeout");
    std::function<bool(QString)> publicavel = [](QString r) { return BuscaDeMencoes::caminhoPublicavel(r); };
    QCoro::Task<canal_sftp::LeituraDeReferencia> leitura =
        canal_sftp::lerReferencia(cliente, pasta, caminho, kMaximoDeBytes, std::move(publicavel));
    const std::optional<canal_sftp::LeituraDeReferencia> lido =
        co_await espera_com_prazo::comPrazo(std::move(leitura), resta);
    if (!lido) throw std::runtime_error("reference_timeout");
    if (!lido->codigo.isEmpty()) throw json::ErroDeFormato(lido->codigo.toStdString());
    // The real target, too, must be a path the permission fence lets through.
    if (!Permissoes::instance().dentroDaCerca(Zona{}, lido->real)) throw json::ErroDeFormato("reference_outside_project");
    co_return QString::fromUtf8(lido->bytes);
}

} // namespace MencoesDoProjeto
