// Before an official client starts: what its flags let it do without asking, put to the
// person once in the turn's zone, unless the levels of the files and commands doors already
// allow it. A refusal ends the turn before anything of the client exists.

#include "runtime_oficial/runtime_oficial.h"

#include "core/base/erros.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"

using namespace Qt::StringLiterals;

namespace runtime_oficial {

QString pedidoDeConsentimento(const QString& runtimeId, const QString& pasta, const QStringList& direitos,
                              const QString& linha) {
    QString texto = idioma::t(u"{cliente} vai trabalhar em {pasta} e, até o fim desta resposta, poderá sem "
                              u"perguntar de novo:"_s)
                        .replace(u"{cliente}"_s, runtimeId)
                        .replace(u"{pasta}"_s, pasta);
    for (const QString& d : direitos)
        texto += u"\n• "_s + d;
    if (!linha.isEmpty()) texto += u"\n\n"_s + idioma::t(u"Comando:"_s) + u' ' + linha;
    return texto;
}

QCoro::Task<ConsentimentoDoRuntime> consentirAntesDeIniciar(PermissoesDoProcesso& anfitriao, QString runtimeId,
                                                            ChatOptions opcoes, QString pasta,
                                                            Capacidade portaDosComandos, QString linha) {
    Permissoes& permissoes = anfitriao.permissoes();
    const Zona& zona = opcoes.zona;
    const bool comandos = permissoes.de(zona, portaDosComandos) != Permissao::negar;
    const RegimeDoRuntime regime =
        regimeDoRuntime(opcoes.modoCodigo, opcoes.acessoCompleto, opcoes.aprovarAntesDeGravar);
    // Only the edit regime gives rights beyond reading that a level may not have given:
    // full access is the person's own choice, and reading asks nothing.
    ConsentimentoDoRuntime r;
    r.comandos = comandos;
    if (regime != RegimeDoRuntime::edicao) co_return r;
    const bool rodaComandos = runtimeRodaComandos(runtimeId, regime, comandos);
    const Permissao arquivos = permissoes.de(zona, Capacidade::arquivos);
    const Permissao deComandos = permissoes.de(zona, portaDosComandos);
    if (arquivos == Permissao::permitir && (!rodaComandos || deComandos == Permissao::permitir)) co_return r;
    // The question goes to the door that still asks, the commands one when both do: on a host
    // it is the door of the very command line it shows.
    const Capacidade porta =
        rodaComandos && deComandos != Permissao::permitir ? portaDosComandos : Capacidade::arquivos;
    const QString pedido =
        pedidoDeConsentimento(runtimeId, pasta, direitosDoRuntime(runtimeId, regime, pasta, comandos), linha);
    try {
        co_await permissoes.exigirConfirmacao(
            zona, porta, pedido, u"o agente oficial trabalha sozinho até terminar a resposta"_s, true);
    } catch (const SemPermissao&) {
        throw ConsentimentoRecusado(
            idioma::t(u"Nada foi iniciado: o que o {cliente} poderia fazer não foi liberado."_s)
                .replace(u"{cliente}"_s, runtimeId));
    }
    r.portaPerguntada = porta;
    co_return r;
}

} // namespace runtime_oficial
