/*
 * Checks which automatic destinations come out of the registered SSH projects and which of them is
 * switched on for the local account in force. The fixture resets the connection service before the
 * state and opens the store last. The test then records a last connection per account, starts the
 * service and switches accounts while it runs.
 */
#include "estado_apoio.h"

using namespace estado_teste;

namespace {

class ConexoesAutomaticas : public EstadoTeste {
protected:
    void SetUp() override {
        EstadoTeste::SetUp();
        ConexaoAutomatica::instance()._reiniciarParaTeste();
        estado()._reiniciarParaTeste(); // gives the service its callbacks again
        abrirStore();
    }
    void TearDown() override {
        ConexaoAutomatica::instance()._reiniciarParaTeste();
        EstadoTeste::TearDown();
    }
    static void projeto(const char* nome, const char* onde, const char* host) {
        Projeto p;
        p.nome = QString::fromUtf8(nome);
        p.onde = QString::fromUtf8(onde);
        p.host = QString::fromUtf8(host);
        p.usuario = QStringLiteral("root");
        Projetos::instance().registrar(p);
    }
    static void usadoPor(const char* conta, const char* host) {
        // The account must be in force before the connection is written, because the write names
        // no account itself. The call also leaves this account as the local one, so the last call
        // decides who the service starts for.
        aguardar(Store::instancia().setContaLocal(QString::fromUtf8(conta)));
        aguardar(Store::instancia().writeSshLastConnection(QString::fromUtf8(host), 22,
                                                           QStringLiteral("root"), 1));
    }
};

} // namespace

TEST_F(ConexoesAutomaticas, SshProjectsGiveOneDestinationPerKeyAndTheAccountSwitchStartsAgain) {
    projeto("a", "ssh", "Servidor");
    // Differs from the first project only in letter case, so both fold into root@servidor:22; the
    // local project gives no destination.
    projeto("b", "ssh", "SERVIDOR");
    projeto("c", "local", "");
    projeto("d", "ssh", "outro");
    QStringList chaves;
    for (const DestinoAutomatico& d : estado().destinosAutomaticos())
        chaves << d.chave();
    chaves.sort(); // the registry's own order is its business
    EXPECT_EQ(chaves, (QStringList{u"root@outro:22"_qs, u"root@servidor:22"_qs}));

    usadoPor("bia@exemplo.com", "outro");
    // Ana comes last and is therefore the account in force at the start.
    usadoPor("ana@exemplo.com", "servidor");
    aguardar(estado().iniciarConexoesAutomaticas());
    ConexaoAutomatica& c = ConexaoAutomatica::instance();
    EXPECT_TRUE(c.ligadaPara(u"root@servidor:22"_qs));
    EXPECT_FALSE(c.ligadaPara(u"root@outro:22"_qs));

    // Another local account: the service stops and starts again with that account's
    // state, so its own last connection switches its destination on.
    QSignalSpy avisos(&estado(), &AppState::mudou);
    aguardar(Store::instancia().setContaLocal(u"bia@exemplo.com"_qs));
    estado().notificar();
    ASSERT_TRUE(apoio::girarAte(
        [] { return Store::instancia().lerConexaoAutomatica(u"bia@exemplo.com"_qs).has_value(); }));
    EXPECT_TRUE(c.ligadaPara(u"root@outro:22"_qs));
    EXPECT_FALSE(c.ligadaPara(u"root@servidor:22"_qs));
    EXPECT_GE(avisos.count(), 2) << "the service's changes reach the state's listeners";
}
