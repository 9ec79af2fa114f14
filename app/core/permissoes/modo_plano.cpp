#include "core/permissoes/modo_plano.h"

#include "core/permissoes/permissoes.h"
#include "core/texto/texto_traduzivel.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace ModoPlano {

const QStringList& leituras() {
    static const QStringList nomes = {u"ler_arquivo"_s, u"listar_pasta"_s, u"encontrar_arquivos"_s,
                                      u"buscar_arquivos"_s};
    return nomes;
}

bool permite(const Zona& zona, const QString& ferramenta) {
    return !ativo(zona) || leituras().contains(ferramenta);
}

namespace {
QSet<QString>& recusados() {
    static QSet<QString> planos;
    return planos;
}
} // namespace

QCoro::Task<bool> confirmarPlanoDeOutroAparelho(Permissoes& permissoes, QString conversaId,
                                                QString aprovacaoId, QString texto) {
    if (recusados().contains(aprovacaoId)) co_return false;
    const Zona zona = Zona{}.comConversa(conversaId);
    const QString motivo = TEXTO_TRADUZIVEL(u"um plano aprovado em outro aparelho vai rodar neste"_s);
    try {
        co_await permissoes.exigirConfirmacao(zona, Capacidade::agentes, texto, motivo, true);
    } catch (const SemPermissao&) {
        recusados().insert(aprovacaoId);
        co_return false;
    }
    co_return true;
}

void esquecerRecusasParaTeste() {
    recusados().clear();
}

} // namespace ModoPlano
