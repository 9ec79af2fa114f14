/*
 * Sets up and clears what a test of SSH screens shares: each case begins with a fresh settings
 * store, the known keys made anew and a shown window, and ends by closing the terminals and
 * clearing projects and providers. A case that needs a server starts the local sshd first, then
 * registers a project that points at it. The simulated account comes into being only when a case
 * asks for it.
 */
#include "apoio/telas_ssh.h"

#include "apoio/captura.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"
#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace apoio {

void TelasSsh::SetUp() {
    abrirStoreDeTeste();
    partes_da_raiz::refazerChavesConhecidas();
    tema::aplicar(tema::Modo::claro, 1.0);
    janela.resize(1200, 800);
    janela.show();
}

void TelasSsh::TearDown() {
    aguardar(servicos::terminais().fecharTodos());
    servicos::projetos().esquecerTudo();
    servicos::provedores().definirProvedores({});
    partes_da_raiz::refazerChavesConhecidas();
    AvisoNoTopo::esconderAvisos();
    tema::aplicar(tema::Modo::claro, 1.0);
}

bool TelasSsh::sshdInstalado() {
    return QFileInfo(u"/usr/sbin/sshd"_s).isExecutable();
}

bool TelasSsh::ligarSshd() {
    const bool ok = sshd.iniciar();
    // Non-fatal, and it gives the log's path rather than its text: the case goes on unless the
    // caller checks the result.
    if (!ok) ADD_FAILURE() << sshd.registro().toStdString();
    return ok;
}

Projeto TelasSsh::conexaoNoSshd(const QString& nome, const QString& caminho) {
    Projeto p;
    p.nome = nome;
    p.onde = u"ssh"_s;
    p.host = u"127.0.0.1"_s;
    p.usuario = sshd.usuario();
    // Read only after the server has started: a start that finds its port taken picks another, and
    // the key path below is stored under this number.
    p.porta = sshd.porta();
    p.caminho = caminho;
    servicos::projetos().registrar(p);
    EXPECT_TRUE(aguardar(servicos::store().writeSshKeyPath(p.host, p.porta, p.usuario, sshd.chaveAutorizada())));
    return servicos::projetos().porNome(nome).value_or(p);
}

ContaSimulada& TelasSsh::conta() {
    if (!_conta) _conta = std::make_unique<ContaSimulada>();
    return *_conta;
}

void TelasSsh::entrar() {
    ProviderProfile perfil;
    perfil.id = u"p1"_s;
    perfil.name = u"Conta"_s;
    perfil.baseUrl = conta().base();
    perfil.model = u"m"_s;
    perfil.zuSync = true;
    servicos::provedores().definirProvedores({perfil});
    // Stored under the profile's own id, p1.
    aguardar(servicos::store().writeKey(u"p1"_s, u"chave-da-conta"_s));
}

largura::Painel* TelasSsh::painel() {
    return largura::painelAberto(&janela);
}

void TelasSsh::guardarParaVer(QWidget* tela, const QString& pasta, const QString& nome) {
    const QString captura = salvarCaptura(tela, nome);
    const QString dir = u"/tmp/shots/"_s + pasta;
    QDir().mkpath(dir);
    const QString destino = dir + u'/' + nome + u".png"_s;
    // QFile::copy refuses to overwrite, so an earlier run's picture would otherwise stay.
    QFile::remove(destino);
    QFile::copy(captura, destino);
}

} // namespace apoio
