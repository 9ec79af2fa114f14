// Where a turn's commands run: this computer, or the SSH server of the conversation's
// terminal, with the programs found there and, for code work, the house rules about
// searching, interactive commands and local pages.

#include "core/app_state/servicos.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/projetos/projeto.h"
#include "core/terminal/ambiente.h"
#include "core/terminal/terminal.h"

namespace {
// Three seconds, in milliseconds: the longest a turn is held up by the probe of the machine before
// it goes on.
constexpr qint64 kEsperaDoTurnoMs = 3'000;
} // namespace

// The text grows in two steps: the description of the machine first, then at most one addition. A
// project on the network returns early with its own warning, so it does not get the house rules
// for code work even when codigo is true. A failure anywhere in the first step gives an empty
// string, and then neither addition is made.
QCoro::Task<QString> MotorDoTurno::ondeRoda(QString conversaId, bool codigo, std::optional<Projeto> projeto) {
    std::exception_ptr falha;
    QString texto;
    try {
        const auto terminal = servicos::terminais().registrado(conversaId);
        std::shared_ptr<ClienteSsh> cliente;
        std::optional<QString> host;
        QString onde = QStringLiteral("local");
        // The SSH server is described only while its connection is still open. With no terminal,
        // no SSH session or a closed connection, cliente and host stay empty and onde stays
        // "local", so the probe and the text both speak of this computer. The three values have to
        // change together, since the probe and the description share onde as their key.
        if (terminal && terminal->emSsh()) {
            auto aberto = terminal->clienteSsh();
            if (aberto && !terminal::conexaoEncerrada(*aberto)) {
                cliente = std::move(aberto);
                host = terminal->host;
                onde = ambiente::lugarSsh(terminal->usuario, terminal->host, terminal->porta);
            }
        }
        // A slow probe goes on by itself; this turn tells what is known so far. Named values (see
        // core/base/gcc12.h).
        QCoro::Task<QList<Achado>> sonda = servicos::ambiente().sondar(cliente, onde);
        auto espera = espera_com_prazo::comPrazo(std::move(sonda), kEsperaDoTurnoMs);
        co_await std::move(espera);
        texto = servicos::ambiente().paraOModelo(host, onde);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        depuracao::escrever(QStringLiteral("[ambiente] nao descrevi a maquina: ") +
                            depuracao::textoDoErro(falha));
        co_return QString();
    }
    // The device is named by its owner when one is set, and by its host otherwise.
    if (projeto && projeto->naRede()) {
        const QString aparelho = projeto->dono.isEmpty() ? projeto->host : projeto->dono;
        co_return texto + QStringLiteral("\nATENÇÃO: os ARQUIVOS deste projeto estão em OUTRO aparelho (") +
            aparelho +
            QStringLiteral("), alcançado pela rede local. Ler e escrever arquivo acontece lá; comando de "
                           "terminal roda AQUI. Não conte com um comando daqui para ver ou mudar aqueles "
                           "arquivos.");
    }
    if (codigo && projeto) {
        texto += QStringLiteral(
            "\nPara procurar texto no projeto prefira buscar_arquivos e ler_arquivo em vez de rg/grep no "
            "terminal. Pedido de opinião, análise ou sugestão se responde em texto: não edite nada e termine "
            "oferecendo \"Quer que eu aplique?\".");
        texto += QStringLiteral(
            "\nComandos não têm entrada (stdin fechado) e não podem ficar esperando tecla ou watch: sem "
            "saída "
            "por 3 min eles são encerrados com tempo esgotado. Para ver/printar um HTML do projeto use "
            "capturar_pagina_local com file:// — não suba servidor HTTP para isso. Se o projeto precisar "
            "mesmo de servidor, rode-o uma vez: ele fica atrás e é encerrado no fim da resposta.");
    }
    co_return texto;
}
