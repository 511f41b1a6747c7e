#include "files/error_numbers.h"

#include <gtest/gtest.h>

#include "files/layer/dos.h"

namespace tarvek {
namespace {

TEST(DeviceFailureNumber, FollowsTheTableInItsOrder) {
  using dos::CriticalKind;
  using dos::DeviceClass;
  struct Case {
    CriticalKind kind;
    DeviceClass device;
    int number;
  };
  const Case cases[] = {
      {CriticalKind::SharingViolation, DeviceClass::Disk, 70},
      {CriticalKind::LockViolation, DeviceClass::Disk, 70},
      {CriticalKind::WriteProtect, DeviceClass::Disk, 70},
      {CriticalKind::UnknownUnit, DeviceClass::Disk, 68},
      {CriticalKind::UnknownUnit, DeviceClass::Character, 68},
      {CriticalKind::OutOfPaper, DeviceClass::Character, 27},
      {CriticalKind::WriteFault, DeviceClass::Disk, 25},
      {CriticalKind::WriteFault, DeviceClass::Character, 25},
      {CriticalKind::NotReady, DeviceClass::Disk, 71},
      {CriticalKind::NotReady, DeviceClass::Character, 24},
      {CriticalKind::UnknownMedia, DeviceClass::Disk, 72},
      {CriticalKind::UnknownMedia, DeviceClass::Character, 57},
      {CriticalKind::ReadFault, DeviceClass::Disk, 57},
      {CriticalKind::SeekError, DeviceClass::Disk, 57},
      {CriticalKind::SectorNotFound, DeviceClass::Disk, 57},
      {CriticalKind::DataError, DeviceClass::Disk, 57},
      {CriticalKind::GeneralFailure, DeviceClass::Disk, 57},
      {CriticalKind::GeneralFailure, DeviceClass::Character, 57},
      {CriticalKind::UnknownCommand, DeviceClass::Character, 57},
      {CriticalKind::BadRequest, DeviceClass::Disk, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceFailureNumber({c.kind, c.device}), c.number)
        << static_cast<int>(c.kind) << (c.device == DeviceClass::Disk ? " disk" : " character");
  }
}

}  // namespace
}  // namespace tarvek
