#include "core/projetos/mencoes_do_projeto.h"

#include "core/base/json.h"
#include "core/projetos/inteligencia_projeto.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace MencoesDoProjeto {

QCoro::Task<std::optional<MapaDoProjeto>> mapear(Projeto projeto, QString) {
    if (projeto.remoto() || projeto.naRede()) throw json::ErroDeFormato("project_disconnected");
    // A local project's mentions come from its index: files with their symbol lines.
    co_return co_await InteligenciaProjeto::instance().mapear(std::move(projeto));
}

QCoro::Task<QString> ler(Projeto, QString, QString caminho) {
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (!BuscaDeMencoes::caminhoPublicavel(caminho) || unidade.match(caminho).hasMatch())
        throw json::ErroDeFormato("reference_blocked");
    throw json::ErroDeFormato("project_disconnected");
    co_return QString();
}

} // namespace MencoesDoProjeto
