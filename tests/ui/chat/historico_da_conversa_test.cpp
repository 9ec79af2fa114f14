#include "ui/chat/historico_da_conversa.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
qint64 em(int ano, int mes, int dia, int hora = 12) {
    return QDateTime(QDate(ano, mes, dia), QTime(hora, 0)).toMSecsSinceEpoch();
}
Message msg(const char* papel, qint64 criada) {
    return Message(u"m"_s, u"c"_s, QString::fromLatin1(papel), {}, criada, criada);
}
} // namespace

TEST(HistoricoDaConversa, DayLabels) {
    const qint64 agora = em(2026, 12, 17, 9);
    struct Caso {
        qint64 instante;
        const char* rotulo;
    };
    for (const Caso& c :
         {Caso{em(2026, 12, 17, 0), "Hoje"}, Caso{em(2026, 12, 17, 23), "Hoje"},
          Caso{em(2026, 12, 16, 23), "Ontem"}, Caso{em(2026, 3, 3), "3 de mar"},
          Caso{em(2026, 12, 15), "15 de dez"}, Caso{em(2023, 3, 3), "3 de mar de 2023"},
          Caso{em(2025, 12, 31), "31 de dez de 2025"}, Caso{em(2027, 1, 2), "2 de jan de 2027"}}) {
        SCOPED_TRACE(c.rotulo);
        EXPECT_EQ(chat_page::rotuloDoDia(c.instante, agora), QString::fromUtf8(c.rotulo));
    }
}

TEST(HistoricoDaConversa, TurnDividerAndNewDay) {
    const Message resposta = msg("assistant", em(2026, 3, 3, 23));
    const Message pergunta = msg("user", em(2026, 3, 4, 0));
    EXPECT_TRUE(divisor_turno::separarTurnos(&resposta, pergunta));
    EXPECT_FALSE(divisor_turno::separarTurnos(&pergunta, pergunta));
    EXPECT_FALSE(divisor_turno::separarTurnos(&pergunta, resposta));
    EXPECT_FALSE(divisor_turno::separarTurnos(nullptr, pergunta));
    // Either side of local midnight is another day; the first row always opens one.
    EXPECT_TRUE(chat_page::mudouDeDia(&resposta, pergunta));
    EXPECT_FALSE(chat_page::mudouDeDia(&pergunta, msg("assistant", em(2026, 3, 4, 22))));
    EXPECT_TRUE(chat_page::mudouDeDia(nullptr, pergunta));
}
